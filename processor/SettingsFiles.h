#pragma once

#include <juce_core/juce_core.h>

namespace zanto
{

/** The files of the user's library: the settings folder, names that always
    stay inside their folder, and writes that never leave half a file.

    Message thread. Several instances share these files, so every write goes
    whole to a temporary file beside the target and is renamed into place:
    another instance reads either the old file or the new one. */
namespace SettingsFiles
{
    /** <user application data>/"Brevane Audio"/"ZANTO"; not created here. */
    juce::File settingsFolder();

    /** The framework's legal-file-name rule (removes " # @ , ; : < > * ^ | ? \ /,
        shortens to 128 characters). */
    juce::String legalName (const juce::String& name);

    /** folder/<legal name><extension>, or an invalid File (no full path) when
        the legal name is empty or the result would not lie directly inside
        folder: "..", absolute paths and separators never reach outside. */
    juce::File childFile (const juce::File& folder, const juce::String& name,
                          const juce::String& extension = ".xml");

    /** folder/<name><extension> with the name as it stands: the names the
        library lists (file names without their extension) open exactly the
        file they came from. An invalid File when the name is empty, "." or
        "..", holds a path separator, or the result would not be exactly that
        name directly inside folder. */
    juce::File listedChildFile (const juce::File& folder, const juce::String& name,
                                const juce::String& extension = ".xml");

    /** True when f is a file (or name) directly inside folder. */
    bool liesDirectlyInside (const juce::File& f, const juce::File& folder);

    /** Writes text whole to a temporary file beside target, then renames it
        over target. A failed write leaves target as it was; false then. The
        parent folder is created when missing. */
    bool replaceWithText (const juce::File& target, const juce::String& text);

    /** The same with raw bytes. */
    bool replaceWithData (const juce::File& target, const void* data, size_t size);

    /** The same with the whole content of source, copied through a small
        buffer; false when source cannot be read whole. */
    bool replaceWithCopy (const juce::File& target, const juce::File& source);

    /** xml in the framework's default text format (declaration, indented),
        written whole as above. */
    bool replaceWithXml (const juce::File& target, const juce::XmlElement& xml);

    /** The local time as "%Y-%m-%d %H%M%S". */
    juce::String timeStamp();

    /** folder/<stem> - <time stamp><extension>: the name a backup or a
        clashing trash entry gets. */
    juce::File stampedFile (const juce::File& folder, const juce::String& stem,
                            const juce::String& extension = ".xml");

    /** stampedFile, or, when that exists, "<stem> - <time stamp> (n)<extension>"
        numbered above every copy of that second, so that two backups or
        trashed files within one second are both kept and keep their order. */
    juce::File uniqueStampedFile (const juce::File& folder, const juce::String& stem,
                                  const juce::String& extension = ".xml");

    /** Moves file into trashFolder (created when missing) under its own name,
        or under the unique stamped form of its name when that is taken; an
        earlier trashed file is never replaced. */
    bool moveToTrash (const juce::File& file, const juce::File& trashFolder);
}

} // namespace zanto
