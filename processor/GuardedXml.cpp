#include "GuardedXml.h"

#include <cstring>
#include <limits>

namespace zanto::GuardedXml
{
namespace
{
constexpr int kDeepestTracked = 64; // no document of ours nests near this

bool isSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The framework's identifier characters; bytes of multi-byte characters are
// let through and left to the parser.
bool isNameChar (char c) noexcept
{
    const auto u = (unsigned char) c;
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
        || u == '_' || u == '-' || u == ':' || u == '.' || u >= 0x80;
}

/** A cursor over the text that never reads past its end. */
struct Scanner
{
    const char* text;
    size_t length;
    size_t at = 0;

    bool atEnd() const noexcept { return at >= length; }

    bool startsWith (const char* s) const noexcept
    {
        const size_t n = std::strlen (s);
        return at + n <= length && std::memcmp (text + at, s, n) == 0;
    }

    /** Moves past the next occurrence of s; false when there is none. */
    bool skipPast (const char* s) noexcept
    {
        const size_t n = std::strlen (s);

        while (at + n <= length)
        {
            const auto* found = static_cast<const char*> (std::memchr (text + at, s[0], length - at));

            if (found == nullptr)
                break;

            at = (size_t) (found - text);

            if (at + n <= length && std::memcmp (text + at, s, n) == 0)
            {
                at += n;
                return true;
            }

            ++at;
        }

        at = length;
        return false;
    }

    void skipSpace() noexcept
    {
        while (! atEnd() && isSpace (text[at]))
            ++at;
    }

    /** Moves past a name; its length, 0 when there is none here. */
    size_t skipName() noexcept
    {
        const size_t start = at;

        while (! atEnd() && isNameChar (text[at]))
            ++at;

        return at - start;
    }

    /** Comments, CDATA sections and processing instructions, which the
        parser skips too. True when one was passed; ok becomes false when one
        is cut off or the text holds another "<!" declaration. */
    bool skipAside (bool insideRoot, bool& ok) noexcept
    {
        if (startsWith ("<!--"))         { ok = skipPast ("-->"); return true; }
        if (startsWith ("<?"))           { ok = skipPast ("?>"); return true; }
        if (insideRoot && startsWith ("<![CDATA[")) { ok = skipPast ("]]>"); return true; }
        if (startsWith ("<!"))           { ok = false; return true; }
        return false;
    }
};

/** Parses a text already found whole. The parser carries on past a few
    faults (an unknown entity, a bad escape) and only notes them: any of
    them means the document is not one the instrument wrote. */
std::unique_ptr<juce::XmlElement> parseWholeText (const juce::String& text)
{
    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();
    return document.getLastParseError().isEmpty() ? std::move (root) : nullptr;
}
} // namespace

bool isWholeDocument (const char* utf8, size_t length, const Limits& limits) noexcept
{
    if (utf8 == nullptr)
        return false;

    // A host may pad its chunk: the text ends at its first 0 byte, as the
    // parser would see it.
    if (const auto* nul = static_cast<const char*> (std::memchr (utf8, 0, length)))
        length = (size_t) (nul - utf8);

    Scanner s { utf8, length };
    const int maxDepth = juce::jlimit (1, kDeepestTracked, limits.maxDepth);
    size_t openNames[kDeepestTracked] {};   // where each open element's name starts
    size_t openLengths[kDeepestTracked] {};
    int depth = 0;
    int tags = 0;
    bool rootDone = false;
    bool ok = true;

    if (s.startsWith ("\xef\xbb\xbf"))
        s.at = 3;

    while (true)
    {
        if (depth == 0)
        {
            s.skipSpace();

            if (s.atEnd())
                return rootDone;

            if (s.skipAside (false, ok))
            {
                if (! ok)
                    return false;

                continue;
            }

            // Text beside the root, or a second root.
            if (rootDone || s.text[s.at] != '<')
                return false;
        }
        else
        {
            // Element content: text up to the next tag.
            const auto* next = static_cast<const char*> (std::memchr (s.text + s.at, '<', s.length - s.at));

            if (next == nullptr)
                return false;   // cut off inside an element

            s.at = (size_t) (next - s.text);

            if (s.skipAside (true, ok))
            {
                if (! ok)
                    return false;

                continue;
            }
        }

        // s.at is on a '<'.
        if (s.startsWith ("</"))
        {
            s.at += 2;
            const size_t nameStart = s.at;
            const size_t nameLength = s.skipName();
            s.skipSpace();

            if (depth == 0 || s.atEnd() || s.text[s.at] != '>')
                return false;

            --depth;

            if (nameLength != openLengths[depth]
                || std::memcmp (s.text + nameStart, s.text + openNames[depth], nameLength) != 0)
                return false;

            ++s.at;
            rootDone = depth == 0;
            continue;
        }

        ++s.at;
        const size_t nameStart = s.at;
        const size_t nameLength = s.skipName();

        if (nameLength == 0 || (limits.maxTags > 0 && ++tags > limits.maxTags))
            return false;

        // The attributes, up to "/>" or ">".
        bool selfClosing = false;

        for (;;)
        {
            s.skipSpace();

            if (s.atEnd())
                return false;   // cut off inside a start tag

            if (s.startsWith ("/>"))
            {
                s.at += 2;
                selfClosing = true;
                break;
            }

            if (s.text[s.at] == '>')
            {
                ++s.at;
                break;
            }

            if (s.skipName() == 0)
                return false;

            s.skipSpace();

            if (s.atEnd() || s.text[s.at] != '=')
                return false;

            ++s.at;
            s.skipSpace();

            if (s.atEnd() || (s.text[s.at] != '"' && s.text[s.at] != '\''))
                return false;

            const char quote = s.text[s.at++];
            const auto* close = static_cast<const char*> (std::memchr (s.text + s.at, quote, s.length - s.at));

            if (close == nullptr)
                return false;   // cut off inside a value

            s.at = (size_t) (close - s.text) + 1;
        }

        if (selfClosing)
        {
            rootDone = rootDone || depth == 0;
            continue;
        }

        if (depth >= maxDepth)
            return false;

        openNames[depth] = nameStart;
        openLengths[depth] = nameLength;
        ++depth;
    }
}

std::unique_ptr<juce::XmlElement> parse (const char* utf8, size_t length, const Limits& limits)
{
    if (utf8 == nullptr || length == 0 || (juce::int64) length > limits.maxBytes
        || length > (size_t) std::numeric_limits<int>::max())
        return nullptr;

    // Scanned before the copy, so a damaged text costs no second copy.
    if (! isWholeDocument (utf8, length, limits))
        return nullptr;

    // The parser would take a byte-order mark for text before the root.
    if (length >= 3 && std::memcmp (utf8, "\xef\xbb\xbf", 3) == 0)
        utf8 += 3, length -= 3;

    return parseWholeText (juce::String::fromUTF8 (utf8, (int) length));
}

std::unique_ptr<juce::XmlElement> readFile (const juce::File& file, const Limits& limits)
{
    if (file == juce::File() || ! file.existsAsFile() || file.getSize() > limits.maxBytes)
        return nullptr;

    // The text as the framework decodes it; scanned and parsed from that one copy.
    const auto text = file.loadFileAsString();
    const auto* utf8 = text.toRawUTF8();

    if (! isWholeDocument (utf8, std::strlen (utf8), limits))
        return nullptr;

    return parseWholeText (text);
}

} // namespace zanto::GuardedXml
