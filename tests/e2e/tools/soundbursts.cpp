// Finds the bursts of sound in a recording of raw signed 16-bit little-endian mono samples: a burst starts
// with the first 10 ms window whose peak reaches the threshold and ends before a run of at least 50 ms below
// it. Prints one line "<start ms> <end ms> <peak> <pitch Hz>" per burst, the pitch counted from the zero
// crossings of its loud windows (exact for a pure tone, a rough mean for a bell).
// Usage: soundbursts <file> <sample rate> <threshold 1..32767>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: soundbursts <file> <sample rate> <threshold>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const long rate = std::atol(argv[2]);
    const int threshold = std::atoi(argv[3]);
    if (!in || rate <= 0 || threshold <= 0) {
        std::fprintf(stderr, "soundbursts: bad arguments\n");
        return 2;
    }
    const long window = rate / 100; // 10 ms
    constexpr int QuietWindowsToEnd = 5;
    std::vector<int> peaks;
    std::vector<int> crossings; // sign changes inside each window
    int peak = 0;
    int crossed = 0;
    int previous = 0;
    long inWindow = 0;
    unsigned char bytes[2];
    while (in.read(reinterpret_cast<char*>(bytes), 2)) {
        const int16_t sample = static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
        const int level = sample < 0 ? -static_cast<int>(sample) : sample;
        if (level > peak)
            peak = level;
        if (sample != 0) {
            if ((sample > 0) != (previous > 0) && previous != 0)
                ++crossed;
            previous = sample;
        }
        if (++inWindow == window) {
            peaks.push_back(peak);
            crossings.push_back(crossed);
            peak = 0;
            crossed = 0;
            inWindow = 0;
        }
    }
    long start = -1;
    long lastLoud = -1;
    int burstPeak = 0;
    long loudWindows = 0;
    long loudCrossings = 0;
    auto report = [&] {
        const long pitch = loudWindows > 0 ? loudCrossings * 100 / 2 / loudWindows : 0;
        std::printf("%ld %ld %d %ld\n", start * 10, (lastLoud + 1) * 10, burstPeak, pitch);
    };
    for (long i = 0; i < static_cast<long>(peaks.size()); ++i) {
        if (peaks[i] >= threshold) {
            if (start < 0) {
                start = i;
                burstPeak = 0;
                loudWindows = 0;
                loudCrossings = 0;
            }
            lastLoud = i;
            ++loudWindows;
            loudCrossings += crossings[i];
            if (peaks[i] > burstPeak)
                burstPeak = peaks[i];
        } else if (start >= 0 && i - lastLoud >= QuietWindowsToEnd) {
            report();
            start = -1;
        }
    }
    if (start >= 0)
        report();
    return 0;
}
