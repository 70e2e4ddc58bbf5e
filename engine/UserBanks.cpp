#include "UserBanks.h"

#include "SampleFileCheck.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <map>

namespace zanto
{
namespace
{
constexpr int kReadBlock = 4096; // samples per channel read at a time

/** Reads at most 30 s of a file, mixed to mono, followed by one 0. Returns
    false when the file is to be skipped. */
bool readMonoSample (juce::AudioFormatManager& formats, const juce::File& file, std::vector<float>& data,
                     double& sampleRate)
{
    if (! isSampleFileHeaderSane (file))
        return false;

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0)
        return false;

    const int channels = (int) reader->numChannels;
    const double rate = reader->sampleRate;

    // Checked again on what the reader made of the header.
    if (channels > kMaxSampleFileChannels || ! (rate >= kMinSampleFileRate && rate <= kMaxSampleFileRate))
        return false;

    auto frames = std::min (reader->lengthInSamples, (juce::int64) (rate * kMaxSampleSeconds));

    // A header may claim more frames than the file has bytes for; never
    // allocate for audio that is not there.
    const auto bitsPerFrame = (juce::int64) channels * (juce::int64) std::max (8u, reader->bitsPerSample);
    frames = std::min (frames, file.getSize() * 8 / bitsPerFrame);

    if (frames <= 0)
        return false;

    const int length = (int) frames; // at most 30 s at 384 kHz
    data.assign ((size_t) length + 1, 0.0f);
    juce::AudioBuffer<float> block (channels, kReadBlock);

    for (int start = 0; start < length; start += kReadBlock)
    {
        const int n = std::min (kReadBlock, length - start);
        block.clear();

        if (! reader->read (block.getArrayOfWritePointers(), channels, start, n))
            return false;

        for (int c = 0; c < channels; ++c)
        {
            const float* in = block.getReadPointer (c);
            float* out = data.data() + start;

            for (int i = 0; i < n; ++i)
                out[i] += in[i] / (float) channels;
        }
    }

    sampleRate = rate;
    return true;
}

juce::String sampleName (const juce::String& fileStem, const juce::String& prefix)
{
    const auto trimmed = fileStem.substring (prefix.length()).trim();
    return trimmed.isEmpty() ? fileStem : trimmed;
}

/** The direct children of a folder of one kind, natural order, names that
    begin with "." left out. A stable sort never walks off the array, even
    should a comparison ever be inconsistent. */
juce::Array<juce::File> listChildren (const juce::File& folder, int kind)
{
    auto children = folder.findChildFiles (kind, false, "*");
    juce::Array<juce::File> kept;

    for (const auto& child : children)
        if (! child.getFileName().startsWithChar ('.'))
            kept.add (child);

    std::stable_sort (kept.begin(), kept.end(), compareFileNamesNatural);
    return kept;
}

void scanFolder (juce::AudioFormatManager& formats, const juce::File& folder,
                 std::vector<std::shared_ptr<Banque>>& banks)
{
    juce::Array<juce::File> files;

    for (const auto& file : listChildren (folder, juce::File::findFiles))
        if (file.hasFileExtension ("wav;aif;aiff"))
            files.add (file);

    if (files.isEmpty())
        return;

    juce::StringArray stems;

    for (const auto& file : files)
        stems.add (file.getFileNameWithoutExtension());

    const auto prefix = commonPrefix (stems);
    const int count = files.size();
    const int bankCount = (count + kBankSize - 1) / kBankSize;

    for (int b = 0; b < bankCount; ++b)
    {
        auto bank = std::make_shared<Banque>();
        bank->name = (bankCount == 1 ? folder.getFileName() : folder.getFileName() + " " + juce::String (b + 1))
                         .toStdString();

        const int first = b * kBankSize, last = std::min (first + kBankSize, count);
        bank->storage.reserve ((size_t) (last - first));
        bank->samples.reserve ((size_t) (last - first));

        for (int f = first; f < last; ++f)
        {
            std::vector<float> data;
            double rate = 0.0;

            if (! readMonoSample (formats, files.getReference (f), data, rate))
                continue;

            bank->storage.push_back (std::move (data));
            const auto& stored = bank->storage.back();
            bank->samples.push_back ({ sampleName (stems[f], prefix).toStdString(), stored.data(),
                                       (int) stored.size() - 1, rate });
        }

        if (! bank->samples.empty())
            banks.push_back (std::move (bank));
    }
}
} // namespace

juce::File userSamplesFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userMusicDirectory)
                      .getChildFile ("Brevane Audio")
                      .getChildFile ("ZANTO")
                      .getChildFile ("Samples");

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

std::vector<std::shared_ptr<Banque>> scanUserBanks (const juce::File& folder)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::vector<std::shared_ptr<Banque>> banks;

    for (const auto& sub : listChildren (folder, juce::File::findDirectories))
        scanFolder (formats, sub, banks);

    return banks;
}

namespace
{
/** What a bank folder holds as far as a rescan can tell without reading
    it: each sample file's name, size and modification time, in order. */
juce::String folderSignature (const juce::File& folder)
{
    juce::String signature;

    for (const auto& file : listChildren (folder, juce::File::findFiles))
        if (file.hasFileExtension ("wav;aif;aiff"))
            signature << file.getFileName() << '\n' << file.getSize() << '\n'
                      << file.getLastModificationTime().toMilliseconds() << '\n';

    return signature;
}

struct ScannedFolder
{
    juce::String signature;
    std::vector<std::shared_ptr<Banque>> banks;
};
} // namespace

std::vector<std::shared_ptr<Banque>> userBanks (bool rescan)
{
    static std::vector<std::shared_ptr<Banque>> cache;
    static std::map<juce::String, ScannedFolder> folders;   // by full path
    static bool scanned = false;

    if (scanned && ! rescan)
        return cache;

    // Decoding every sample costs tens of milliseconds with many banks, and
    // the panel rescans each time SAMPLE mode opens: only folders whose
    // files changed are read again; the others keep their banks.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::map<juce::String, ScannedFolder> present;
    std::vector<std::shared_ptr<Banque>> banks;

    for (const auto& sub : listChildren (userSamplesFolder(), juce::File::findDirectories))
    {
        auto& entry = present[sub.getFullPathName()];
        entry.signature = folderSignature (sub);

        const auto known = folders.find (sub.getFullPathName());

        if (known != folders.end() && known->second.signature == entry.signature)
            entry.banks = known->second.banks;
        else
            scanFolder (formats, sub, entry.banks);

        banks.insert (banks.end(), entry.banks.begin(), entry.banks.end());
    }

    folders = std::move (present);
    cache = std::move (banks);
    scanned = true;
    return cache;
}

juce::String commonPrefix (const juce::StringArray& names)
{
    if (names.size() < 2)
        return {};

    auto prefix = names[0];

    for (const auto& name : names)
        while (prefix.isNotEmpty() && ! name.startsWith (prefix))
            prefix = prefix.dropLastCharacters (1);

    for (const auto& name : names)
        if (name.length() <= prefix.length())
            return {};

    return prefix;
}

bool compareFileNamesNatural (const juce::File& a, const juce::File& b)
{
    const auto nameA = a.getFileName(), nameB = b.getFileName();

    if (const int natural = nameA.compareNatural (nameB, false); natural != 0)
        return natural < 0;

    if (const int exact = nameA.compare (nameB); exact != 0)
        return exact < 0;

    return a.getFullPathName().compare (b.getFullPathName()) < 0;
}

} // namespace zanto
