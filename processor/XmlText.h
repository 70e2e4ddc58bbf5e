#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace zanto
{

/*  XML text without a tree, for the one document that is large: the host
    state with its pattern bank (some two million bytes at its fullest).

    XmlTextWriter streams elements in the exact bytes the framework's
    XmlElement writes on one line (same attribute order, escaping and number
    forms), without allocating an element, an attribute or a string for each.
    XmlTextReader reads a strict subset of XML (elements and double-quoted
    attributes of plain ASCII, no text, comments or entities) into flat
    arrays that point into the text; anything outside the subset is
    refused, and the caller then reads the document with the framework's
    parser, so the two read alike wherever the fast one answers.

    Message thread (both allocate, a few times per document).
*/

//==============================================================================
class XmlTextWriter
{
public:
    explicit XmlTextWriter (juce::MemoryOutputStream& stream) : out (stream) {}

    void open (const juce::Identifier& tag);

    void attribute (const juce::Identifier& name, int value);

    /** As XmlElement::setAttribute (name, double) writes it. */
    void attribute (const juce::Identifier& name, double value);

    void attribute (const juce::Identifier& name, const juce::String& value);

    /** Ends the innermost open element: "/>" when it has no children. */
    void close();

private:
    void startAttribute (const juce::Identifier& name);
    void openParent();

    juce::MemoryOutputStream& out;

    struct Open
    {
        const juce::Identifier* tag;
        bool hasChildren;
    };

    std::vector<Open> stack;

    // The framework formats a double with a printf-style conversion; a bank
    // holds few distinct values (velocities, lock values), so each is
    // formatted once per document.
    std::unordered_map<uint64_t, juce::String> doubles;
};

//==============================================================================
class XmlTextReader
{
public:
    /** A piece of the text: [begin, end). */
    struct Span
    {
        const char* begin = nullptr;
        const char* end = nullptr;

        int length() const noexcept { return (int) (end - begin); }
        bool is (const char* s) const noexcept;
    };

    struct Attribute
    {
        Span name, value;
    };

    struct Node
    {
        Span tag;
        int firstAttribute = 0, numAttributes = 0;
        int firstChild = -1, nextSibling = -1;
    };

    /** Reads the element that starts at text (its '<'), which must end
        before end. False when it lies outside the subset; otherwise
        *elementEnd is the byte after its end tag. */
    bool readElement (const char* text, const char* end, const char** elementEnd);

    /** The elements read so far, each the root of its own tree. */
    const std::vector<int>& roots() const noexcept { return rootNodes; }

    const Node& node (int index) const noexcept { return nodes[(size_t) index]; }

    /** The value of the first attribute of that name, or null. */
    const Span* findAttribute (int node, const char* name) const noexcept;

    /** The first child element with that tag, or -1. */
    int findChild (int node, const char* tag) const noexcept;

    void reserve (size_t numNodes);

private:
    std::vector<Node> nodes;
    std::vector<Attribute> attributes;
    std::vector<int> rootNodes;
    std::vector<int> openNodes;
};

} // namespace zanto
