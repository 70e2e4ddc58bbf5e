#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace zanto
{

/** The one reader of every XML document that comes from outside the running
    instrument: states (host chunks and preset files), sounds, MIDI-learn
    tables and profiles, shortcuts and favourites.

    A document is parsed only when it is whole and within the bounds of its
    kind. The framework's parser takes a document cut off inside its root's
    start tag, or inside the root's end tag, as a complete element, so a
    truncated file would load as a state, table or sound with everything
    after the cut missing; and it recurses once per level, so a file nested
    thousands deep would exhaust a host thread's stack. Both are refused
    here, before the parser builds anything.

    Whole means: one root element whose tags all close, in order, with
    nothing after it but white space, comments and processing instructions;
    every quoted value closed; and no parse error at all. Comments, CDATA
    sections and processing instructions are skipped; a document type or
    any other "<!" declaration is refused, since its entities could expand
    without bound.

    Any thread; allocates. */
namespace GuardedXml
{
    struct Limits
    {
        juce::int64 maxBytes = 0;   // of the file or the text, in bytes
        int maxDepth = 16;          // elements open at once, the root counted
        int maxTags = 0;            // elements in all; 0 for no limit
    };

    /** True when the UTF-8 text (length bytes, or up to its first 0 byte) is
        one whole document within limits.maxDepth and limits.maxTags. The
        byte limit is the caller's (see parse and readFile). */
    bool isWholeDocument (const char* utf8, size_t length, const Limits& limits) noexcept;

    /** The document's root, or null when the text is longer than
        limits.maxBytes or not a whole document within the limits. */
    std::unique_ptr<juce::XmlElement> parse (const char* utf8, size_t length, const Limits& limits);

    /** The same for a file, decoded as the framework decodes text files
        (byte-order marks, UTF-16); null when the file is missing or larger
        than limits.maxBytes. The file is read once and parsed from that one
        copy of its text. */
    std::unique_ptr<juce::XmlElement> readFile (const juce::File& file, const Limits& limits);
}

} // namespace zanto
