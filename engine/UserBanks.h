#pragma once

#include "Banque.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace zanto
{

/** Limits on what a user sample file may ask for. Sample files are outside
    input: a header may claim any rate, length or channel count. */
constexpr double kMaxSampleSeconds = 30.0;       // longer files keep their first 30 s
constexpr double kMinSampleFileRate = 1000.0;    // Hz; files outside the rates are skipped
constexpr double kMaxSampleFileRate = 384000.0;  // Hz
constexpr int kMaxSampleFileChannels = 64;       // files with more channels are skipped
constexpr int kBankSize = 24;                    // samples per bank, one per drum pad

/** <user music folder>/Brevane Audio/ZANTO/Samples, created when missing.
    Message thread. */
juce::File userSamplesFolder();

/** The banks of every sub-folder of `folder`, in natural order: the WAV and
    AIFF files of a sub-folder (natural order, names starting with "." left
    out) cut into banks of 24, mixed to mono, at most 30 s each. Files that
    cannot be read, or whose header is beyond the limits above, are skipped;
    a bank left without samples is dropped. Message thread (reads files). */
std::vector<std::shared_ptr<Banque>> scanUserBanks (const juce::File& folder);

/** The process-wide user banks: scans userSamplesFolder() on the first call
    and whenever rescan is true, and returns the cached banks. Banks of an
    earlier scan stay valid while someone holds them. Message thread only. */
std::vector<std::shared_ptr<Banque>> userBanks (bool rescan);

/** The prefix removed from the sample names of one folder: the longest
    start (case-sensitive) that all names share, empty with fewer than two
    names or when it would leave any name empty. */
juce::String commonPrefix (const juce::StringArray& names);

/** True when a's file name sorts before b's: digit runs by value, letters
    without regard to case. Names that differ only in case (Linux allows both
    in one folder) fall back to an exact comparison, then to the full path, so
    the order is the same on every scan. */
bool compareFileNamesNatural (const juce::File& a, const juce::File& b);

} // namespace zanto
