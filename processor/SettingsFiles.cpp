#include "SettingsFiles.h"

namespace zanto::SettingsFiles
{

namespace
{
bool isDigits (const juce::String& s)
{
    return s.isNotEmpty() && s.containsOnly ("0123456789");
}
} // namespace


juce::File settingsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Brevane Audio")
        .getChildFile ("ZANTO");
}

juce::String legalName (const juce::String& name)
{
    return juce::File::createLegalFileName (name);
}

bool liesDirectlyInside (const juce::File& f, const juce::File& folder)
{
    return f != juce::File() && f.getParentDirectory() == folder;
}

juce::File childFile (const juce::File& folder, const juce::String& name, const juce::String& extension)
{
    const auto legal = legalName (name);

    // The legal rule removes both separators, but "." and ".." (with the
    // extension they could still be taken as path steps by getChildFile) and
    // an empty name are refused outright.
    if (legal.isEmpty() || legal == "." || legal == "..")
        return {};

    const auto f = folder.getChildFile (legal + extension);
    return liesDirectlyInside (f, folder) ? f : juce::File();
}

juce::File listedChildFile (const juce::File& folder, const juce::String& name, const juce::String& extension)
{
    if (name.isEmpty() || name == "." || name == ".." || name.containsChar (juce::File::getSeparatorChar())
        || name.containsChar ('/'))
        return {};

    // Whatever else the name holds, the file must be exactly that name in
    // folder: a name that is read as a path never reaches outside.
    const auto f = folder.getChildFile (name + extension);
    return liesDirectlyInside (f, folder) && f.getFileName() == name + extension ? f : juce::File();
}

namespace
{
/** Writes whatever write puts into the stream whole to a temporary file
    beside target, then renames it over target. */
template <typename Write>
bool replaceWith (const juce::File& target, Write&& write)
{
    if (target == juce::File())
        return false;

    const auto parent = target.getParentDirectory();
    if (! parent.isDirectory() && ! parent.createDirectory().wasOk())
        return false;

    // The temporary file lies beside the target, so the final rename never
    // crosses file systems and is atomic.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return false;
        if (! write (out))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}
} // namespace

bool replaceWithData (const juce::File& target, const void* data, size_t size)
{
    return replaceWith (target, [&] (juce::OutputStream& out) { return size == 0 || out.write (data, size); });
}

bool replaceWithCopy (const juce::File& target, const juce::File& source)
{
    juce::FileInputStream in (source);
    if (! in.openedOk())
        return false;

    const auto size = in.getTotalLength();
    return replaceWith (target, [&] (juce::OutputStream& out) { return out.writeFromInputStream (in, -1) == size; });
}

bool replaceWithText (const juce::File& target, const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    return replaceWithData (target, utf8.getAddress(), utf8.sizeInBytes() - 1);
}

bool replaceWithXml (const juce::File& target, const juce::XmlElement& xml)
{
    // Straight into the file: a whole state is over a hundred megabytes of
    // text, which need not be held in memory beside its element tree.
    return replaceWith (target, [&] (juce::OutputStream& out)
    {
        xml.writeTo (out);
        return true;
    });
}

juce::String timeStamp()
{
    return juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H%M%S");
}

juce::File stampedFile (const juce::File& folder, const juce::String& stem, const juce::String& extension)
{
    return folder.getChildFile (stem + " - " + timeStamp() + extension);
}

juce::File uniqueStampedFile (const juce::File& folder, const juce::String& stem, const juce::String& extension)
{
    const auto first = stampedFile (folder, stem, extension);
    const auto base = first.getFileNameWithoutExtension();

    // Two backups (or trashed files) within one second: the earlier one
    // stays, and the new one is numbered above every copy of that second,
    // so the numbers keep the order they were made in even after the
    // oldest copies were dropped.
    int highest = first.exists() ? 1 : 0;
    const auto head = base + " (";

    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
    {
        const auto name = f.getFileName();
        if (name.startsWith (head) && name.endsWith (")" + extension))
        {
            const auto n = name.substring (head.length(), name.length() - extension.length() - 1);
            if (isDigits (n) && n.length() <= 6)
                highest = juce::jmax (highest, n.getIntValue());
        }
    }

    if (highest == 0)
        return first;

    auto f = folder.getChildFile (head + juce::String (highest + 1) + ")" + extension);
    for (int n = highest + 2; f.exists() && n < 1000000; ++n)
        f = folder.getChildFile (head + juce::String (n) + ")" + extension);
    return f;
}

bool moveToTrash (const juce::File& file, const juce::File& trashFolder)
{
    if (! file.existsAsFile())
        return false;
    if (! trashFolder.isDirectory() && ! trashFolder.createDirectory().wasOk())
        return false;

    auto target = trashFolder.getChildFile (file.getFileName());
    if (target.exists())
        target = uniqueStampedFile (trashFolder, file.getFileNameWithoutExtension(), file.getFileExtension());

    // moveFileTo replaces an existing target: never let it drop an earlier
    // trashed file.
    return ! target.exists() && file.moveFileTo (target);
}

} // namespace zanto::SettingsFiles
