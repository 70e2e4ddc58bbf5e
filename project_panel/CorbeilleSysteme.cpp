/*
 * Moves a file to the user's trash and records where it came from. On Linux and BSD,
 * metALaCorbeille() finds the trash with dossierCorbeille(), builds the record with
 * cheminTrashInfo(), then tries names until reserveNom() has written the record under a free one.
 * The file moves only after that, and a failed move takes the record back. On other platforms the
 * framework's moveToTrash() does the work.
 */
#include "project_panel/CorbeilleSysteme.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace zanto::ui
{
juce::File dossierCorbeille()
{
    const auto donnees = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    if (juce::File::isAbsolutePath (donnees))
        return juce::File (donnees).getChildFile ("Trash");
    return juce::File ("~/.local/share/Trash");
}

juce::String cheminTrashInfo (const juce::File& fichier)
{
    const auto octets = fichier.getFullPathName().toUTF8();
    juce::String texte;
    for (auto* c = octets.getAddress(); *c != 0; ++c)
    {
        // The encoding works on UTF-8 bytes, not characters, and the cast keeps bytes from 0x80 up
        // in the range 128 to 255. An é is C3 A9 and comes out as %C3%A9; a space gives %20.
        const auto o = (unsigned char) *c;
        const bool nonReserve = (o >= 'a' && o <= 'z') || (o >= 'A' && o <= 'Z') || (o >= '0' && o <= '9')
                             || o == '-' || o == '_' || o == '.' || o == '~';
        if (nonReserve || o == '/')
            texte << (char) o;
        else
            texte << "%" << juce::String::toHexString ((int) o).paddedLeft ('0', 2).toUpperCase();
    }
    return texte;
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
enum class Reservation { faite, prise, echec };

/** Creates info/<name>.trashinfo exclusively, so two deletes at the same
    moment (two instances, two windows) never pick one name. */
Reservation reserveNom (const juce::File& info, const juce::String& contenu)
{
    const int fd = ::open (info.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return errno == EEXIST ? Reservation::prise : Reservation::echec;

    const auto octets = contenu.toUTF8();
    // sizeInBytes() counts the terminating zero, which must not land in the file.
    const auto taille = (size_t) octets.sizeInBytes() - 1;
    size_t ecrit = 0;
    while (ecrit < taille)
    {
        // write() may take fewer bytes than asked, so the loop goes on from ecrit. A call
        // interrupted by a signal is simply tried again.
        const auto n = ::write (fd, octets.getAddress() + ecrit, taille - ecrit);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        ecrit += (size_t) n;
    }
    // close() stands first so that the descriptor is closed even after a short write; the other
    // way round, && would skip it.
    const bool ok = ::close (fd) == 0 && ecrit == taille;
    if (! ok)
        info.deleteFile();
    return ok ? Reservation::faite : Reservation::echec;
}
} // namespace

bool metALaCorbeille (const juce::File& fichier)
{
    if (! fichier.exists())
        return true;   // already gone: nothing is left to lose

    const auto corbeille = dossierCorbeille();
    const auto fichiers = corbeille.getChildFile ("files");
    const auto infos = corbeille.getChildFile ("info");
    if (! fichiers.createDirectory() || ! infos.createDirectory())
        return false;

    const auto contenu = "[Trash Info]\nPath=" + cheminTrashInfo (fichier)
                       + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";

    // A free name: the file's own, then "name 2.ext", "name 3.ext", ...
    const auto racine = fichier.getFileNameWithoutExtension();
    const auto extension = fichier.getFileExtension();
    for (int n = 1; n < 10000; ++n)
    {
        const auto nom = n == 1 ? fichier.getFileName() : racine + " " + juce::String (n) + extension;
        const auto cible = fichiers.getChildFile (nom);
        const auto info = infos.getChildFile (nom + ".trashinfo");
        // A file can lie in the files folder without a .trashinfo, so a successful reservation
        // alone would not prove the name free.
        if (cible.exists())
            continue;
        const auto reservation = reserveNom (info, contenu);
        if (reservation == Reservation::prise)
            continue;
        if (reservation == Reservation::echec)
            return false;

        if (fichier.moveFileTo (cible))
            return true;

        // Not moved: the reservation must not promise a file that is not there.
        info.deleteFile();
        // If the source vanished in the meantime, that counts as done, as at the top of the
        // method.
        return ! fichier.exists();
    }
    return false;
}
#else
bool metALaCorbeille (const juce::File& fichier)
{
    return ! fichier.exists() || fichier.moveToTrash();
}
#endif
} // namespace zanto::ui
