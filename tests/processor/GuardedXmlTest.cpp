// The one reader of documents from outside: only a whole document within
// the bounds of its kind reaches the framework's parser.
#include "processor/GuardedXml.h"
#include "support/ScopedHome.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zanto;

namespace
{
constexpr GuardedXml::Limits kSmall { 4096, 16 };

bool reads (const char* utf8, const GuardedXml::Limits& limits = kSmall)
{
    return GuardedXml::parse (utf8, std::strlen (utf8), limits) != nullptr;
}

bool reads (const juce::String& text, const GuardedXml::Limits& limits = kSmall)
{
    return reads (text.toRawUTF8(), limits);
}
} // namespace

TEST (GuardedXml, RefusesWhatCouldNestPastTheParser)
{
    test::ScopedHome scoped;
    const auto file = scoped.home.getChildFile ("small.xml");

    juce::String deep;
    for (int i = 0; i < 40; ++i)
        deep << "<a>";

    struct Case { juce::String text; bool reads; };
    const Case cases[] = {
        { "<?xml version=\"1.0\"?>\n<L><K a=\"x>y\"/><K b='/'></K></L>", true },
        { "<L>" + deep.substring (0, 15 * 3) + juce::String::repeatedString ("</a>", 15) + "</L>", true },   // 16 deep
        { deep + juce::String::repeatedString ("</a>", 40),                  false },
        { "<L><a x=\"/>\">" + deep.substring (0, 15 * 3) + juce::String::repeatedString ("</a>", 16) + "</L>", false },   // a quoted "/>" opens all the same
        { "<L></a></a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a></L>", false },
        { "<!DOCTYPE L [<!ENTITY e \"x\">]><L v=\"&e;\"/>",                  false },
        { "<!doctype L><L/>",                                                false },
        { "<L><!ENTITY e \"x\"></L>",                                        false },
        { "<L><!-- note --></L>",                                            true },   // the parser skips comments
        { "<L><![CDATA[<a><a><a>]]></L>",                                    true },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithText (c.text));
        EXPECT_EQ (GuardedXml::readFile (file, kSmall) != nullptr, c.reads) << c.text;
        EXPECT_EQ (reads (c.text), c.reads) << c.text;
    }

    ASSERT_TRUE (file.replaceWithText ("<L>" + juce::String::repeatedString (" ", 5000) + "</L>"));
    EXPECT_EQ (GuardedXml::readFile (file, kSmall), nullptr);
    EXPECT_EQ (GuardedXml::readFile (scoped.home.getChildFile ("missing.xml"), kSmall), nullptr);

    // The element count is bounded where the kind asks for it.
    const auto many = "<L>" + juce::String::repeatedString ("<K/>", 20) + "</L>";
    EXPECT_TRUE (reads (many, { 4096, 16, 21 }));
    EXPECT_FALSE (reads (many, { 4096, 16, 20 }));
}

TEST (GuardedXml, EveryCutOfADocumentIsRefusedAndOnlyTheWholeOneReads)
{
    // Something of every kind the parser meets: a declaration, comments
    // before, inside and after the root, a processing instruction, quoted
    // values holding '>' and "/>", both quote kinds, entities, text, CDATA,
    // self-closing and closed elements, and white space before '>'.
    const juce::String whole =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<!-- saved -->\r\n"
        "<ZANTO uiTrack=\"3\" name='a &amp; b' odd=\"x>y/>z\">\r\n"
        "  <PARAM id=\"seq_bpm\" value=\"120.0\"/>\r\n"
        "  <MOTIF banque=\"5\"><PISTE i=\"0\" ><PAS i=\"1\"><VERROU cible=\"2\" valeur=\"0.5\"/></PAS></PISTE></MOTIF>\r\n"
        "  <NOTE>text &lt;here&gt;<![CDATA[ <raw> ]]><?pi x?><!-- c --></NOTE >\r\n"
        "</ZANTO >\r\n"
        "<!-- end -->\r\n";

    const auto* utf8 = whole.toRawUTF8();
    const auto length = whole.getNumBytesAsUTF8();
    const GuardedXml::Limits limits { 1 << 20, 8 };

    ASSERT_TRUE (GuardedXml::isWholeDocument (utf8, length, limits));
    const auto root = GuardedXml::parse (utf8, length, limits);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getNumChildElements(), 3);

    // The framework's parser takes several of these cuts as a document.
    const auto rootEnd = whole.indexOf ("</ZANTO >") + 9;
    int cutsTheParserTakes = 0;

    for (size_t cut = 0; cut < (size_t) rootEnd; ++cut)
    {
        EXPECT_FALSE (GuardedXml::isWholeDocument (utf8, cut, limits)) << "cut at " << cut;
        EXPECT_EQ (GuardedXml::parse (utf8, cut, limits), nullptr) << "cut at " << cut;

        if (juce::parseXML (juce::String::fromUTF8 (utf8, (int) cut)) != nullptr)
            ++cutsTheParserTakes;
    }

    EXPECT_GT (cutsTheParserTakes, 0);

    // After the root only white space and comments may follow; a cut inside
    // the closing comment is no longer whole either.
    EXPECT_TRUE (GuardedXml::isWholeDocument (utf8, (size_t) rootEnd, limits));
    EXPECT_FALSE (GuardedXml::isWholeDocument (utf8, length - 5, limits));

    // A host may pad its chunk with zeros after the text.
    juce::MemoryBlock padded (utf8, length);
    padded.append ("\0\0\0\0", 4);
    EXPECT_NE (GuardedXml::parse (static_cast<const char*> (padded.getData()), padded.getSize(), limits), nullptr);
}

TEST (GuardedXml, DocumentsThatAreNotWellFormedAreRefused)
{
    struct Case { const char* name; const char* text; };
    const Case cases[] = {
        { "empty",                  "" },
        { "blanks",                 " \r\n\t" },
        { "text only",              "ZANTO" },
        { "text before the root",   "x<ZANTO/>" },
        { "text after the root",    "<ZANTO/>x" },
        { "a second root",          "<ZANTO/><ZANTO/>" },
        { "wrong end tag",          "<ZANTO><A></B></ZANTO>" },
        { "end tag of the parent",  "<ZANTO><A></ZANTO>" },
        { "end tag only",           "</ZANTO>" },
        { "no tag name",            "< ZANTO/>" },
        { "attribute without value","<ZANTO a/>" },
        { "unquoted value",         "<ZANTO a=1/>" },
        { "unknown entity",         "<ZANTO a=\"&nope;\"/>" },
        { "comment cut off",        "<ZANTO><!-- x</ZANTO>" },
        { "CDATA cut off",          "<ZANTO><![CDATA[ x</ZANTO>" },
        { "CDATA before the root",  "<![CDATA[x]]><ZANTO/>" },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (reads (c.text)) << c.name;

    EXPECT_TRUE (reads ("<ZANTO a=\"&#233;&amp;\">\n</ZANTO>"));
    EXPECT_TRUE (reads ("\xef\xbb\xbf<ZANTO/>"));
}

TEST (GuardedXml, FilesAreReadInTheirOwnEncodingWithinTheirSize)
{
    test::ScopedHome scoped;
    const auto file = scoped.home.getChildFile ("doc.xml");
    const auto text = juce::String::fromUTF8 ("<L name=\"\xc3\xa9t\xc3\xa9\"><K/></L>");

    // UTF-8 with a byte-order mark and UTF-16 both read.
    juce::MemoryBlock withMark ("\xef\xbb\xbf", 3);
    withMark.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    ASSERT_TRUE (file.replaceWithData (withMark.getData(), withMark.getSize()));
    auto root = GuardedXml::readFile (file, kSmall);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("name"), juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9"));

    ASSERT_TRUE (file.replaceWithText (text, true, true));
    root = GuardedXml::readFile (file, kSmall);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("name"), juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9"));

    // The byte limit is the file's size.
    const auto size = file.getSize();
    EXPECT_NE (GuardedXml::readFile (file, { size, 16 }), nullptr);
    EXPECT_EQ (GuardedXml::readFile (file, { size - 1, 16 }), nullptr);
    EXPECT_EQ (GuardedXml::readFile (juce::File(), kSmall), nullptr);
}
