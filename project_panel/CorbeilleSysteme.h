#pragma once

#include <juce_core/juce_core.h>

namespace zanto::ui
{
/*  The system trash, the freedesktop way: the file goes into
    <data home>/Trash/files under a name of its own, with an
    info/<name>.trashinfo beside it that tells a file manager where it came
    from and when, so the user can put it back.

    The framework's own move-to-trash on Linux needs the trash folder to
    exist already and writes no restore information, so a first delete on a
    fresh account would fail and a later one could not be undone.

    Message thread (touches files). */

/** The home trash: $XDG_DATA_HOME/Trash when that names an absolute folder,
    else ~/.local/share/Trash. Not created. */
juce::File dossierCorbeille();

/** Moves the file or folder into the trash, creating the trash's files and
    info folders when missing. A file that no longer exists counts as moved.
    False, with the file left where it was, when it cannot be moved. */
bool metALaCorbeille (const juce::File& fichier);

/** The Path= value of a .trashinfo: the absolute path with every byte
    outside the URI unreserved set and "/" percent-encoded. */
juce::String cheminTrashInfo (const juce::File& fichier);
} // namespace zanto::ui
