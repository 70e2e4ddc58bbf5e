#pragma once

#include <juce_core/juce_core.h>

namespace zanto
{

/** What an import of a preset pack brought into the library. */
struct PackImportResult
{
    int presetsAdded = 0;       // preset files copied into the Presets folder
    int samplesAdded = 0;       // files copied into the user samples folder
    int alreadyPresent = 0;     // files skipped because the target exists (presets and samples)
    juce::String error;         // empty, or the last failure: "cannot copy ", "cannot write " or "not a preset pack: " + a name
};

/** Limits on what one pack may write. An archive is outside input: its
    entries' declared sizes may lie and a small archive may inflate to any
    size, so the bytes actually written are counted. */
struct PackLimits
{
    juce::int64 entryBytes = 128 * 1024 * 1024;   // one file; the longest user sample is far smaller
    juce::int64 totalBytes = 512 * 1024 * 1024;   // everything one import writes
    int entries = 20000;                          // entries looked at in one archive
};

/** Copies a pack into the library: a ".xml" file goes into presets under its
    own name; a zip archive's presets go directly into presets (their
    folders dropped) and its entries under "Samples/" into samples with
    their sub-folders (samples may be an invalid File: then no samples are
    taken). Nothing already in the library is replaced.

    Every file is written whole to a hidden temporary file beside its target
    and renamed when complete, so a failed copy leaves no half file. Entries
    that are folders, hidden, symbolic links, contain "..", or would land
    outside their folder (absolute paths, drives, a linked sub-folder) are
    skipped; an entry larger than limits.entryBytes is refused ("cannot
    write "), and the import stops once limits.totalBytes have been written.

    Message thread. */
PackImportResult importPackFiles (const juce::File& file, const juce::File& presets, const juce::File& samples,
                                  const PackLimits& limits = {});

/** <common application data>/"Brevane Audio"/"ZANTO"/"Factory Presets". */
juce::File factoryFolder();

/** presets/".presets-usine": the factory files already installed, one key a
    line ("Bass.xml", "Samples/Kit1/kick.wav"). */
juce::File factoryListFile (const juce::File& presets);

/** Installs the factory presets (the "*.xml" files directly in factory) and
    samples (every file under factory/"Samples") that the factory list does
    not name yet, never replacing a file of the library, and records each
    one installed or found already present, so a file the user deletes or
    renames does not come back. A copy that fails is not recorded and is
    tried again next time. Returns the number of files copied; a missing
    factory folder installs nothing and writes nothing. Message thread. */
int installFactoryFiles (const juce::File& factory, const juce::File& presets, const juce::File& samples);

/** installFactoryFiles with the Presets folder and the user samples folder. */
int installFactoryContent (const juce::File& factory);

/** The construction step of a processor: installs the factory content for
    the first processor of the process only (the flag is taken before the
    installation starts); later calls return 0 at once. */
int installFactoryContentOnce();

} // namespace zanto
