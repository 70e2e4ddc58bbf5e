#include "SettingsFiles.h"

namespace zanto::SettingsFiles
{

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

bool replaceWithData (const juce::File& target, const void* data, size_t size)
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
        if (size > 0 && ! out.write (data, size))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}

bool replaceWithText (const juce::File& target, const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    return replaceWithData (target, utf8.getAddress(), utf8.sizeInBytes() - 1);
}

bool replaceWithXml (const juce::File& target, const juce::XmlElement& xml)
{
    return replaceWithText (target, xml.toString());
}

juce::String timeStamp()
{
    return juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H%M%S");
}

juce::File stampedFile (const juce::File& folder, const juce::String& stem, const juce::String& extension)
{
    return folder.getChildFile (stem + " - " + timeStamp() + extension);
}

bool moveToTrash (const juce::File& file, const juce::File& trashFolder)
{
    if (! file.existsAsFile())
        return false;
    if (! trashFolder.isDirectory() && ! trashFolder.createDirectory().wasOk())
        return false;

    auto target = trashFolder.getChildFile (file.getFileName());
    if (target.exists())
        target = stampedFile (trashFolder, file.getFileNameWithoutExtension(), file.getFileExtension());
    return file.moveFileTo (target);
}

} // namespace zanto::SettingsFiles
