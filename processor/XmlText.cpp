/*
 * Writes XML straight into a byte stream and reads a narrow form of it back into flat arrays, with
 * no element objects on either side. The writer keeps a stack of open elements and holds back the
 * '>' of a start tag until a first child arrives, so calls must run open, attributes, children,
 * close. The reader makes one forward pass and links its nodes by index; names and values remain
 * pointers into the source text, which must outlive the reader. Successive reads add further roots
 * to the same arrays.
 */
#include "XmlText.h"

#include <cstring>

namespace zanto
{
namespace
{
// The characters the framework writes as they are; every other one becomes
// an entity (its table, in the order it lists them).
bool isLegalXmlChar (juce::juce_wchar c) noexcept
{
    // Markup characters, the double quote, control characters and everything beyond ASCII are left
    // out, so a character accepted here fits the single byte the caller writes.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == ' ' || c == '.' || c == ',' || c == ';' || c == ':' || c == '-' || c == '(' || c == ')'
        || c == '_' || c == '+' || c == '=' || c == '?' || c == '!' || c == '$' || c == '#' || c == '@'
        || c == '[' || c == ']' || c == '/' || c == '|' || c == '*' || c == '%' || c == '~' || c == '{'
        || c == '}' || c == '\'' || c == '\\';
}

/** An attribute value as XmlElement writes it (new lines as entities too). */
void writeEscaped (juce::MemoryOutputStream& out, const juce::String& text)
{
    auto t = text.getCharPointer();

    for (;;)
    {
        const auto c = t.getAndAdvance();

        if (c == 0)
            break;

        if (isLegalXmlChar (c))
        {
            out.writeByte ((char) c);
            continue;
        }

        switch (c)
        {
            case '&': out.write ("&amp;", 5); break;
            case '"': out.write ("&quot;", 6); break;
            case '>': out.write ("&gt;", 4); break;
            case '<': out.write ("&lt;", 4); break;
            // The decimal code point: a new line becomes "&#10;" and U+00E9 becomes "&#233;".
            default:  out << "&#" << (int) c << ';'; break;
        }
    }
}

void writeInt (juce::MemoryOutputStream& out, int value)
{
    char digits[12];
    int n = 0;
    // Negating in unsigned arithmetic keeps the lowest int defined: its magnitude 2147483648 does
    // not fit an int.
    auto magnitude = value < 0 ? 0u - (unsigned int) value : (unsigned int) value;

    // Digits come out lowest first and are written backwards: -205 stores 5, 0, 2 and gives
    // "-205". The body runs once even for 0, which yields "0".
    do
    {
        digits[n++] = (char) ('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);

    if (value < 0)
        out.writeByte ('-');

    while (n > 0)
        out.writeByte (digits[--n]);
}

bool isNameChar (char c) noexcept
{
    // Narrower than XML's own rule: a name with '-', '.' or ':' stops early here, and the reader
    // then refuses the element.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Printable ASCII without the characters that markup or entities need: the
// framework's parser reads such a value exactly as it stands.
bool isPlainValueChar (char c) noexcept
{
    // Where char is signed, bytes from 0x80 up are negative; the cast lets the range test reject
    // them, so UTF-8 text is refused.
    const auto u = (unsigned char) c;
    return u >= 0x20 && u < 0x7f && c != '<' && c != '>' && c != '&';
}
} // namespace

//==============================================================================
void XmlTextWriter::openParent()
{
    // Only the first child completes the parent's start tag; an attribute written after that would
    // land in the content.
    if (! stack.empty() && ! stack.back().hasChildren)
    {
        out.writeByte ('>');
        stack.back().hasChildren = true;
    }
}

void XmlTextWriter::open (const juce::Identifier& tag)
{
    openParent();
    out.writeByte ('<');
    out << tag.toString();
    // Only the address of the tag is kept, so the caller's Identifier must live until the matching
    // close.
    stack.push_back ({ &tag, false });
}

void XmlTextWriter::startAttribute (const juce::Identifier& name)
{
    out.writeByte (' ');
    out << name.toString();
    out.write ("=\"", 2);
}

void XmlTextWriter::attribute (const juce::Identifier& name, int value)
{
    startAttribute (name);
    writeInt (out, value);
    out.writeByte ('"');
}

void XmlTextWriter::attribute (const juce::Identifier& name, double value)
{
    // The key is the bit pattern, not the value: 0.0 and -0.0 get separate texts, and a NaN can be
    // found again although it never equals itself.
    uint64_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    auto found = doubles.find (bits);

    // var's text of a double is the one XmlElement::setAttribute writes.
    if (found == doubles.end())
        found = doubles.emplace (bits, juce::var (value).toString()).first;

    startAttribute (name);
    writeEscaped (out, found->second);
    out.writeByte ('"');
}

void XmlTextWriter::attribute (const juce::Identifier& name, const juce::String& value)
{
    startAttribute (name);
    writeEscaped (out, value);
    out.writeByte ('"');
}

void XmlTextWriter::close()
{
    jassert (! stack.empty());
    // A copy, because the stack entry is gone after the pop while its tag is still needed.
    const auto closing = stack.back();
    stack.pop_back();

    if (! closing.hasChildren)
    {
        out.write ("/>", 2);
        return;
    }

    out.write ("</", 2);
    out << closing.tag->toString();
    out.writeByte ('>');
}

//==============================================================================
bool XmlTextReader::Span::is (const char* s) const noexcept
{
    const auto n = std::strlen (s);
    // Spans have no terminating zero; comparing lengths first keeps memcmp inside both texts.
    return (size_t) length() == n && std::memcmp (begin, s, n) == 0;
}

void XmlTextReader::reserve (size_t numNodes)
{
    nodes.reserve (numNodes);
    // Eight attributes per node is only an estimate; the vectors still grow beyond it.
    attributes.reserve (numNodes * 8);
}

// Alternates between one start tag and the run of end tags after it, with a stack instead of
// recursion, so nesting depth costs no call stack. A refusal leaves the nodes and attributes added
// so far in the arrays.
bool XmlTextReader::readElement (const char* text, const char* end, const char** elementEnd)
{
    const char* p = text;
    // A refused earlier call can leave open entries behind.
    openNodes.clear();
    std::vector<int> lastChildren; // per open node: its last child so far
    lastChildren.reserve (8);

    const auto readName = [&] (Span& name)
    {
        name.begin = p;
        while (p < end && isNameChar (*p))
            ++p;
        name.end = p;
        return name.length() > 0;
    };

    const auto skipSpace = [&]
    {
        while (p < end && isSpace (*p))
            ++p;
    };

    for (;;)
    {
        // At a start tag.
        if (p >= end || *p != '<')
            return false;
        ++p;

        Node element;
        if (! readName (element.tag))
            return false;

        // An element's attributes are all appended before its first child is read, so a start
        // index and a count describe them.
        element.firstAttribute = (int) attributes.size();
        bool empty = false;

        for (;;)
        {
            skipSpace();

            if (p >= end)
                return false;

            if (*p == '/')
            {
                if (p + 1 >= end || p[1] != '>')
                    return false;
                p += 2;
                empty = true;
                break;
            }

            if (*p == '>')
            {
                ++p;
                break;
            }

            Attribute a;
            if (! readName (a.name))
                return false;

            skipSpace();
            if (p >= end || *p != '=')
                return false;
            ++p;
            skipSpace();
            if (p >= end || *p != '"')
                return false;
            ++p;

            a.value.begin = p;
            while (p < end && *p != '"')
            {
                if (! isPlainValueChar (*p))
                    return false;
                ++p;
            }

            if (p >= end)
                return false;

            // The end excludes the closing quote, and p moves past it.
            a.value.end = p++;
            attributes.push_back (a);
        }

        element.numAttributes = (int) attributes.size() - element.firstAttribute;
        const int index = (int) nodes.size();
        nodes.push_back (element);

        if (openNodes.empty())
        {
            rootNodes.push_back (index);
        }
        else
        {
            // Links the node to its parent or previous sibling. For <A><B/><C/></A> the nodes are
            // 0, 1, 2: B finds -1 and becomes firstChild of 0, then C finds 1 and becomes
            // nextSibling of 1.
            auto& last = lastChildren.back();
            if (last < 0)
                nodes[(size_t) openNodes.back()].firstChild = index;
            else
                nodes[(size_t) last].nextSibling = index;
            last = index;
        }

        if (! empty)
        {
            // Both stacks grow and shrink together; -1 means no child yet.
            openNodes.push_back (index);
            lastChildren.push_back (-1);
        }

        // End tags, then the next start tag or the end of the element.
        for (;;)
        {
            // Tested before skipping space, so the reported end directly follows the root's tag,
            // even when that root was self-closing.
            if (openNodes.empty())
            {
                *elementEnd = p;
                return true;
            }

            skipSpace();

            // Anything but '<' here is text content, which is refused.
            if (p + 1 >= end || *p != '<')
                return false;

            if (p[1] != '/')
            {
                if (p[1] == '!' || p[1] == '?')
                    return false;
                // A child's or sibling's start tag: p stays on its '<' for the outer loop.
                break;
            }

            p += 2;
            Span closing;
            if (! readName (closing) || p >= end || *p != '>')
                return false;
            ++p;

            const auto& tag = nodes[(size_t) openNodes.back()].tag;
            if (closing.length() != tag.length() || std::memcmp (closing.begin, tag.begin, (size_t) tag.length()) != 0)
                return false;

            openNodes.pop_back();
            lastChildren.pop_back();
        }
    }
}

const XmlTextReader::Span* XmlTextReader::findAttribute (int index, const char* name) const noexcept
{
    const auto& n = nodes[(size_t) index];

    for (int a = n.firstAttribute; a < n.firstAttribute + n.numAttributes; ++a)
        if (attributes[(size_t) a].name.is (name))
            return &attributes[(size_t) a].value;

    return nullptr;
}

int XmlTextReader::findChild (int index, const char* tag) const noexcept
{
    // Walks direct children in document order, not deeper descendants.
    for (int c = nodes[(size_t) index].firstChild; c >= 0; c = nodes[(size_t) c].nextSibling)
        if (nodes[(size_t) c].tag.is (tag))
            return c;

    return -1;
}

} // namespace zanto
