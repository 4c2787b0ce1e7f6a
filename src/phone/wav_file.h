#pragma once

#include <QString>
#include <optional>
#include <vector>

// 16-bit PCM WAV files, mono (a file with more channels is read as its first).
struct WavAudio {
    int rate = 8000;
    std::vector<qint16> samples;
};

std::optional<WavAudio> readWav(const QString& path);
bool writeWav(const QString& path, const WavAudio& audio);
