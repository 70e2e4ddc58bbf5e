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

bool nestsWithin (const juce::String& text, int maxDepth)
{
    // The parser recurses once per open element and returns once per end
    // tag, so following the tags (quoted values may hold '>') gives its
    // depth. Our files hold no comments, sections or document types ("<!":
    // entities could expand without bound), so those are refused outright.
    int depth = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (*p != '<')
            continue;

        const auto next = *(p + 1);

        if (next == '!')
            return false;

        const bool declaration = next == '?';
        const bool closing = next == '/';
        juce::juce_wchar quote = 0, previous = 0;

        for (++p; ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                break;
            }

            previous = c;
        }

        if (p.isEmpty())
            break;  // cut off: the parser refuses it

        if (declaration)
            continue;

        if (closing)
        {
            if (--depth < 0)
                return false;
        }
        else if (previous != '/' && ++depth > maxDepth)
        {
            return false;
        }
    }

    return true;
}

std::unique_ptr<juce::XmlElement> readSmallXml (const juce::File& file, juce::int64 maxBytes, int maxDepth)
{
    if (! file.existsAsFile() || file.getSize() > maxBytes)
        return nullptr;

    const auto text = file.loadFileAsString();
    return nestsWithin (text, maxDepth) ? juce::parseXML (text) : nullptr;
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
