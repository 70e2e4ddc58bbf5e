#include "PatternLink.h"

#include "ProcessLiveness.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zanto
{
namespace
{
constexpr const char* kMagic = "ZEDIVAVAVAD";
constexpr const char* kVersion = "1";
constexpr const char* kLoopback = "127.0.0.1";
constexpr double kMaxTempo = 1000.0;   // what the sender writes: three integer digits at most
constexpr juce::int64 kLastPattern = 127;
constexpr double kLargestTempo = 1.0e6; // a tempo read beyond this is kept at it: the parameter limits it anyway

struct Field
{
    const char* text = nullptr;
    int size = 0;

    bool is (const char* literal) const noexcept
    {
        return (int) std::strlen (literal) == size && std::memcmp (text, literal, (size_t) size) == 0;
    }
};

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

/** A field that reads as an integer: an optional sign and decimal digits,
    nothing else. Values beyond 64 bits are held at the nearest end. */
bool readInteger (const Field& f, juce::int64& out) noexcept
{
    int i = 0;
    const bool negative = f.size > 0 && f.text[0] == '-';

    if (f.size > 0 && (f.text[0] == '-' || f.text[0] == '+'))
        ++i;

    if (i >= f.size)
        return false;

    juce::uint64 value = 0;
    constexpr auto limit = (juce::uint64) std::numeric_limits<juce::int64>::max();

    for (; i < f.size; ++i)
    {
        if (! isDigit (f.text[i]))
            return false;

        value = value > limit / 10 ? limit : juce::jmin (limit, value * 10 + (juce::uint64) (f.text[i] - '0'));
    }

    out = negative ? -(juce::int64) value : (juce::int64) value;
    return true;
}

/** A field that reads as a decimal number ("120", "121.5", "120.00", "1e2"),
    in any locale; not-a-number and infinity are no numbers. */
bool readNumber (const Field& f, double& out) noexcept
{
    const char* first = f.text;
    const char* last = f.text + f.size;
    bool negative = false;

    if (first < last && (*first == '+' || *first == '-'))
        negative = *first++ == '-';

    // from_chars alone would take "inf" and "nan".
    if (first >= last || ! (isDigit (*first) || *first == '.'))
        return false;

    double value = 0.0;
    const auto [end, error] = std::from_chars (first, last, value, std::chars_format::general);

    if (end != last || (error != std::errc() && error != std::errc::result_out_of_range))
        return false;

    // Too large or too small for a double is still a number: it is read as
    // the nearest value, which the tempo's range then limits.
    if (error == std::errc::result_out_of_range)
    {
        const auto* e = std::find_if (first, last, [] (char c) { return c == 'e' || c == 'E'; });
        value = e + 1 < last && e[1] == '-' ? std::numeric_limits<double>::min() : kLargestTempo;
    }

    out = negative ? -value : juce::jmin (value, kLargestTempo);
    return true;
}

// The process id that starts a port file's name, 0 when the name does not
// start with one.
int processIdOf (const juce::File& file)
{
    const auto stem = file.getFileNameWithoutExtension();
    const int dash = stem.indexOfChar ('-');
    const auto digits = dash >= 0 ? stem.substring (0, dash) : stem;

    if (digits.isEmpty() || digits.length() > 9 || ! digits.containsOnly ("0123456789"))
        return 0;

    return digits.getIntValue();
}

// A port file holds a few digits. Anything in the folder may be hostile or
// odd (a named pipe would block a plain open, a link may point anywhere):
// only a small regular file is read, without following links or blocking.
int readPeerPort (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);

    if (fd < 0)
        return 0;

    struct stat info {};
    char text[16] {};
    ssize_t got = 0;

    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode))
        got = ::read (fd, text, sizeof (text) - 1);

    ::close (fd);

    if (got <= 0)
        return 0;

    const auto trimmed = juce::String (juce::CharPointer_UTF8 (text), (size_t) got).trim();

    if (trimmed.isEmpty() || trimmed.length() > 5 || ! trimmed.containsOnly ("0123456789"))
        return 0;

    const int value = trimmed.getIntValue();
    return value > 0 && value < 65536 ? value : 0;
}
} // namespace

//==============================================================================
PatternLink::PatternLink() : juce::Thread ("ZANTO link") {}

PatternLink::~PatternLink()
{
    stop();
}

juce::File PatternLink::linkFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Application Support")
        .getChildFile ("Brevane Audio")
        .getChildFile ("Link");
}

bool PatternLink::isProcessAlive (int pid)
{
    return ProcessLiveness::isAlive (pid);
}

bool PatternLink::start()
{
    if (port > 0)
        return true;

    // Bound to loopback only: nothing off this machine can reach the link.
    auto candidate = std::make_unique<juce::DatagramSocket> (false);

    if (! candidate->bindToPort (0, kLoopback))
        return false;

    const int bound = candidate->getBoundPort();

    if (bound <= 0)
        return false;

    socket = std::move (candidate);
    port = bound;

    instanceId = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    std::memset (ownId, 0, sizeof (ownId));
    std::memcpy (ownId, instanceId.toRawUTF8(), (size_t) juce::jmin ((int) sizeof (ownId) - 1, (int) instanceId.getNumBytesAsUTF8()));

    // An unwritable folder leaves the link running where no peer finds it.
    auto folder = linkFolder();
    folder.createDirectory();
    portFile = folder.getChildFile (juce::String (ProcessLiveness::currentProcessId()) + "-" + instanceId + ".port");

    // Written to a temporary file and renamed, so a peer never reads half a number.
    portFile.replaceWithText (juce::String (port), false, false, nullptr);

    // Below the audio thread: a busy link must never compete with it.
    if (! startThread (juce::Thread::Priority::low))
    {
        stop();
        return false;
    }

    return true;
}

void PatternLink::stop()
{
    if (port <= 0)
        return;

    signalThreadShouldExit();

    // An empty datagram to ourselves wakes a thread that waits for the
    // socket, so it sees the exit request at once rather than within kWaitMs.
    if (socket != nullptr)
        socket->write (kLoopback, port, "", 0);

    // The thread reads the socket until it has ended: the socket is shut down
    // and freed only after that, however long it takes. Its waits are
    // bounded, so it ends within one of them.
    if (! waitForThreadToExit (kStopWaitMs))
        waitForThreadToExit (-1);

    if (socket != nullptr)
        socket->shutdown();

    socket.reset();

    if (portFile != juce::File())
        portFile.deleteFile();

    portFile = juce::File();
    port = 0;
}

//==============================================================================
int PatternLink::sendPattern (int index)
{
    return broadcast ("PAT", juce::String (juce::jlimit (0, 127, index)));
}

int PatternLink::sendTransport (bool playing, juce::int64 startNs)
{
    if (! playing)
        return broadcast ("STOP", "0");

    return broadcast ("PLAY", startNs > 0 ? juce::String (startNs) : juce::String ("0"));
}

int PatternLink::sendTempo (double bpm)
{
    // Receivers drop anything else; the two decimals are written by hand so
    // that no locale can turn the point into a comma.
    if (! std::isfinite (bpm) || bpm <= 0.0 || bpm >= kMaxTempo)
        return 0;

    const auto hundredths = (juce::int64) std::llround (bpm * 100.0);
    const auto fraction = (int) (hundredths % 100);
    const auto text = juce::String (hundredths / 100) + (fraction < 10 ? ".0" : ".") + juce::String (fraction);

    return broadcast ("BPM", text);
}

int PatternLink::broadcast (const juce::String& command, const juce::String& value)
{
    if (port <= 0 || socket == nullptr)
        return 0;

    const auto message = juce::String (kMagic) + " " + kVersion + " " + command + " " + value + " " + instanceId;
    const char* bytes = message.toRawUTF8();
    const int size = (int) message.getNumBytesAsUTF8();
    int count = 0;

    for (const auto& file : linkFolder().findChildFiles (juce::File::findFiles, false, "*.port"))
    {
        if (file == portFile)
            continue;

        // Files of ended processes, and files that name none, go.
        const int pid = processIdOf (file);

        if (pid <= 0 || ! isProcessAlive (pid))
        {
            file.deleteFile();
            continue;
        }

        const int peer = readPeerPort (file);

        if (peer > 0 && peer != port && socket->write (kLoopback, peer, bytes, size) > 0)
            ++count;
    }

    return count;
}

//==============================================================================
PatternLink::Message PatternLink::parseDatagram (const char* bytes, int size, const char* ownIdText) noexcept
{
    Message dropped;

    if (bytes == nullptr || size < 1)
        return dropped;

    // A receiver reads the first 255 bytes of a datagram; the rest is not
    // looked at.
    size = juce::jmin (size, kMaxDatagramBytes);

    // The text is split at blanks: two blanks in a row make an empty field,
    // which no rule below takes. Fields past the fifth are ignored.
    Field fields[5];
    int count = 0;
    int fieldStart = 0;

    for (int i = 0; i <= size && count < 5; ++i)
    {
        if (i < size && bytes[i] != ' ')
            continue;

        fields[count++] = { bytes + fieldStart, i - fieldStart };
        fieldStart = i + 1;
    }

    juce::int64 version = 0;

    if (count < 5 || ! fields[0].is (kMagic) || ! readInteger (fields[1], version) || version != 1)
        return dropped;

    if (ownIdText != nullptr && ownIdText[0] != 0 && fields[4].is (ownIdText))
        return dropped;

    const auto& value = fields[3];
    Message message;
    juce::int64 number = 0;

    if (fields[2].is ("PAT"))
    {
        // Any pattern from 0 up is taken; beyond the bank it is the last one.
        if (! readInteger (value, number) || number < 0)
            return dropped;

        message.command = Command::pat;
        message.pattern = (int) juce::jmin (kLastPattern, number);
    }
    else if (fields[2].is ("PLAY"))
    {
        // No start time (below 1, or none that reads) starts at once; a
        // start more than two seconds off is taken as now by the sequencer.
        if (! readInteger (value, number) || number < 1)
            number = 0;

        message.command = Command::play;
        message.startNs = number;
    }
    else if (fields[2].is ("STOP"))
    {
        message.command = Command::stop;
    }
    else if (fields[2].is ("BPM"))
    {
        // Any number above 0; the tempo parameter limits it to its range.
        if (! readNumber (value, message.bpm) || ! (message.bpm > 0.0))
            return dropped;

        message.command = Command::bpm;
    }
    else
    {
        return dropped;
    }

    return message;
}

void PatternLink::apply (const Message& message)
{
    switch (message.command)
    {
        case Command::pat:
            pendingPattern.store (message.pattern);
            break;

        case Command::play:
        {
            // The start before the flag: whoever takes the flag finds its start.
            const auto start = message.startNs < 1 ? (juce::int64) 0 : message.startNs;
            pendingStart.store (start);
            pendingPlay.store (1);

            if (transportCallback)
                transportCallback (true, start);

            break;
        }

        case Command::stop:
            pendingStart.store (0);
            pendingPlay.store (0);

            if (transportCallback)
                transportCallback (false, 0);

            break;

        case Command::bpm:
            pendingTempo.store (message.bpm);
            break;

        case Command::none:
            break;
    }
}

void PatternLink::handleDatagram (const char* bytes, int size)
{
    const auto message = parseDatagram (bytes, size, ownId);

    if (message.command == Command::none)
    {
        droppedDatagrams.fetch_add (1);
        return;
    }

    acceptedDatagrams.fetch_add (1);
    apply (message);
}

void PatternLink::run()
{
    // A longer datagram is read as its first 255 bytes: the system drops the rest.
    char buffer[kMaxDatagramBytes];

    while (! threadShouldExit())
    {
        auto* s = socket.get();

        if (s == nullptr)
        {
            wait (kWaitMs);
            continue;
        }

        const int ready = s->waitUntilReady (true, kWaitMs);

        if (ready < 0)
        {
            wait (10); // a socket error: do not spin
            continue;
        }

        if (ready == 0)
            continue;

        const int got = s->read (buffer, (int) sizeof (buffer), false);

        // An empty datagram is the wake-up of stop.
        if (got < 1)
            continue;

        handleDatagram (buffer, got);
    }
}

} // namespace zanto
