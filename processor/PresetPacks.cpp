#include "PresetPacks.h"

#include "PresetLibrary.h"
#include "SettingsFiles.h"

#include "engine/UserBanks.h"

#include <atomic>

namespace zanto
{
namespace
{
constexpr int kCopyBufferBytes = 16384;

enum class CopyOutcome { copied, present, failed };

/** True when target lies below root and no folder between them is a
    symbolic link: a link inside the library must not carry a write outside
    it. The root itself may be a link (a library kept on another drive). */
bool staysInside (const juce::File& target, const juce::File& root)
{
    if (target == juce::File() || ! target.isAChildOf (root))
        return false;

    for (auto dir = target.getParentDirectory(); dir != root; dir = dir.getParentDirectory())
    {
        if (dir.isSymbolicLink())
            return false;
        if (! dir.isAChildOf (root))
            return false;
    }

    return true;
}

/** Creates target's folders one by one below root, refusing to pass
    through anything that is not a plain folder. */
bool createFoldersInside (const juce::File& target, const juce::File& root)
{
    juce::Array<juce::File> chain;
    for (auto dir = target.getParentDirectory(); dir != root && dir.isAChildOf (root); dir = dir.getParentDirectory())
        chain.insert (0, dir);

    if (! root.isDirectory() && ! root.createDirectory().wasOk())
        return false;

    for (const auto& dir : chain)
    {
        if (dir.isSymbolicLink())
            return false;
        if (! dir.isDirectory() && ! dir.createDirectory().wasOk())
            return false;
    }

    return true;
}

/** Copies source whole into a hidden temporary file beside target, then
    renames it into place unless target appeared meanwhile. At most
    maxBytes are read; a longer source fails and leaves nothing behind.
    bytesWritten receives what was copied. */
CopyOutcome copyWhole (juce::InputStream& source, const juce::File& target, juce::int64 maxBytes, juce::int64& bytesWritten)
{
    bytesWritten = 0;
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temp.getFile(), kCopyBufferBytes);
        if (! out.openedOk())
            return CopyOutcome::failed;

        juce::HeapBlock<char> buffer (kCopyBufferBytes);

        for (;;)
        {
            const int n = source.read (buffer.get(), kCopyBufferBytes);
            if (n <= 0)
                break;

            bytesWritten += n;
            if (bytesWritten > maxBytes || ! out.write (buffer.get(), (size_t) n))
                return CopyOutcome::failed;
        }

        out.flush();
        if (out.getStatus().failed())
            return CopyOutcome::failed;
    }

    // A stream that ends before its length (damaged archive data, a size
    // the data never reaches, a file cut short while read) is no whole file.
    const auto expected = source.getTotalLength();
    if (expected >= 0 && bytesWritten != expected)
        return CopyOutcome::failed;

    // Never replace a file of the library, not even one that another
    // instance wrote while this copy ran.
    if (target.exists() || target.isSymbolicLink())
        return CopyOutcome::present;

    return temp.getFile().moveFileTo (target) ? CopyOutcome::copied : CopyOutcome::failed;
}

CopyOutcome copyFileWhole (const juce::File& source, const juce::File& target, juce::int64 maxBytes)
{
    juce::FileInputStream in (source);
    if (! in.openedOk())
        return CopyOutcome::failed;

    juce::int64 written = 0;
    return copyWhole (in, target, maxBytes, written);
}

/** An entry path is refused when any of its steps could leave a folder or
    name something other than a plain relative file: "..", a root, a drive
    or stream (":"), or an empty step. */
bool isPlainRelativePath (const juce::String& rel)
{
    if (rel.isEmpty() || rel.startsWithChar ('/') || rel.containsChar (':') || rel.contains ("//"))
        return false;

    juce::StringArray steps;
    steps.addTokens (rel, "/", {});

    for (const auto& step : steps)
        if (step.isEmpty() || step == "." || step == "..")
            return false;

    return true;
}

juce::StringArray readFactoryList (const juce::File& list)
{
    juce::StringArray keys;
    if (! list.existsAsFile())
        return keys;

    keys.addLines (list.loadFileAsString());

    for (int i = keys.size(); --i >= 0;)
        if (keys[i].trim().isEmpty())
            keys.remove (i);

    return keys;
}
} // namespace

//==============================================================================
PackImportResult importPackFiles (const juce::File& file, const juce::File& presets, const juce::File& samples,
                                  const PackLimits& limits)
{
    PackImportResult result;
    presets.createDirectory();

    if (file.hasFileExtension ("xml"))
    {
        const auto target = SettingsFiles::childFile (presets, file.getFileNameWithoutExtension());

        if (target == juce::File())
        {
            result.error = "cannot copy " + file.getFileName();
            return result;
        }

        if (target.exists())
        {
            ++result.alreadyPresent;
            return result;
        }

        const auto outcome = SettingsFiles::liesDirectlyInside (target, presets)
                                 ? copyFileWhole (file, target, limits.entryBytes) : CopyOutcome::failed;

        if (outcome == CopyOutcome::copied)
            ++result.presetsAdded;
        else if (outcome == CopyOutcome::present)
            ++result.alreadyPresent;
        else
            result.error = "cannot copy " + file.getFileName();

        return result;
    }

    juce::ZipFile zip (file);

    if (zip.getNumEntries() <= 0)
    {
        result.error = "not a preset pack: " + file.getFileName();
        return result;
    }

    juce::int64 totalWritten = 0;
    const int entries = juce::jmin (zip.getNumEntries(), limits.entries);

    for (int i = 0; i < entries; ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry == nullptr || entry->isSymbolicLink)
            continue;

        const auto name = entry->filename.replaceCharacter ('\\', '/');

        // A leading "/" is no reason to skip: what decides is where the
        // entry would land, and the checks below keep that inside.
        if (name.endsWithChar ('/') || name.contains ("..") || name.startsWith ("__MACOSX")
            || name.contains ("/.") || name.startsWithChar ('.'))
            continue;

        juce::File target, root;
        bool isSample = false;

        if (name.contains ("Samples/") && samples != juce::File())
        {
            const auto rel = name.fromFirstOccurrenceOf ("Samples/", false, false);
            if (! isPlainRelativePath (rel))
                continue;

            root = samples;
            target = samples.getChildFile (rel);
            isSample = true;
        }
        else
        {
            if (! name.endsWithIgnoreCase (".xml"))
                continue;

            const auto leaf = name.fromLastOccurrenceOf ("/", false, false);
            if (! isPlainRelativePath (leaf))
                continue;

            // A preset is loaded and deleted by its legal name: kept under
            // any other file name, it would be listed as one preset and act
            // on another.
            root = presets;
            target = SettingsFiles::childFile (presets, leaf.dropLastCharacters (4), leaf.getLastCharacters (4));
        }

        if (! staysInside (target, root))
            continue;

        if (target.exists() || target.isSymbolicLink())
        {
            ++result.alreadyPresent;
            continue;
        }

        // A declared size beyond the limit is refused before any byte is
        // read; the real count below catches a size that lies.
        if (entry->uncompressedSize > limits.entryBytes || totalWritten >= limits.totalBytes)
        {
            result.error = "cannot write " + target.getFileName();
            if (totalWritten >= limits.totalBytes)
                break;
            continue;
        }

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));

        if (in == nullptr || ! createFoldersInside (target, root) || ! staysInside (target, root))
        {
            result.error = "cannot write " + target.getFileName();
            continue;
        }

        juce::int64 written = 0;
        const auto limit = juce::jmin (limits.entryBytes, limits.totalBytes - totalWritten);
        const auto outcome = copyWhole (*in, target, limit, written);

        if (outcome == CopyOutcome::copied)
        {
            totalWritten += written;
            ++(isSample ? result.samplesAdded : result.presetsAdded);
        }
        else if (outcome == CopyOutcome::present)
        {
            ++result.alreadyPresent;
        }
        else
        {
            result.error = "cannot write " + target.getFileName();
            if (written > limit && limit < limits.entryBytes)
                break;  // the whole import reached its limit
        }
    }

    return result;
}

//==============================================================================
juce::File factoryFolder()
{
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
        .getChildFile ("Brevane Audio")
        .getChildFile ("ZANTO")
        .getChildFile ("Factory Presets");
}

juce::File factoryListFile (const juce::File& presets)
{
    return presets.getChildFile (".presets-usine");
}

int installFactoryFiles (const juce::File& factory, const juce::File& presets, const juce::File& samples)
{
    if (! factory.isDirectory())
        return 0;

    presets.createDirectory();
    const auto listFile = factoryListFile (presets);
    auto keys = readFactoryList (listFile);
    bool changed = false;
    int copied = 0;

    // A key is recorded once its file is in the library, copied now or found
    // there already; a failed copy stays unrecorded so the next start tries again.
    const auto install = [&] (const juce::String& key, const juce::File& source, const juce::File& target, const juce::File& root)
    {
        if (keys.contains (key) || ! staysInside (target, root))
            return;

        auto outcome = CopyOutcome::present;
        if (! target.exists() && ! target.isSymbolicLink())
            outcome = createFoldersInside (target, root) && staysInside (target, root)
                          ? copyFileWhole (source, target, PackLimits().entryBytes) : CopyOutcome::failed;

        if (outcome == CopyOutcome::failed)
            return;

        copied += outcome == CopyOutcome::copied ? 1 : 0;
        keys.add (key);
        changed = true;
    };

    for (const auto& f : factory.findChildFiles (juce::File::findFiles, false, "*.xml"))
        install (f.getFileName(), f, SettingsFiles::childFile (presets, f.getFileNameWithoutExtension()), presets);

    const auto factorySamples = factory.getChildFile ("Samples");

    if (samples != juce::File() && factorySamples.isDirectory())
    {
        for (const auto& f : factorySamples.findChildFiles (juce::File::findFiles, true, "*",
                                                            juce::File::FollowSymlinks::noCycles))
        {
            if (f.getFileName().startsWithChar ('.'))
                continue;

            const auto rel = f.getRelativePathFrom (factorySamples).replaceCharacter ('\\', '/');
            if (! isPlainRelativePath (rel))
                continue;

            install ("Samples/" + rel, f, samples.getChildFile (rel), samples);
        }
    }

    if (changed)
        SettingsFiles::replaceWithText (listFile, keys.joinIntoString ("\r\n"));

    return copied;
}

int installFactoryContent (const juce::File& factory)
{
    // The library folders are only made when there is something to install.
    if (! factory.isDirectory())
        return 0;

    return installFactoryFiles (factory, presetsFolder(), userSamplesFolder());
}

int installFactoryContentOnce()
{
    static std::atomic<bool> installed { false };

    if (installed.exchange (true))
        return 0;

    return installFactoryContent (factoryFolder());
}

} // namespace zanto
