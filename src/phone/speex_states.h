#pragma once

#include <QtGlobal>
#include <memory>
#include <speex/speex_echo.h>
#include <speex/speex_jitter.h>
#include <speex/speex_preprocess.h>
#include <speex/speex_resampler.h>
#include <vector>

// Owners of SpeexDSP states: each frees its state once, and can be moved but
// not copied.

// An acoustic echo canceller for frames of a fixed size.
class SpeexEcho {
public:
    SpeexEcho(int frameSize, int filterLength, int rate);
    // Removes from `near` (the microphone) the echo of `far` (what the
    // speaker played meanwhile) into `out`; all three hold one frame.
    void cancel(const qint16* near, const qint16* far, qint16* out);
    SpeexEchoState* get() const { return state_.get(); }

private:
    struct Free {
        void operator()(SpeexEchoState* s) const { speex_echo_state_destroy(s); }
    };
    std::unique_ptr<SpeexEchoState, Free> state_;
};

// Noise suppression, automatic gain and residual echo suppression, in place.
class SpeexPreprocess {
public:
    SpeexPreprocess(int frameSize, int rate, const SpeexEcho& echo);
    void run(qint16* frame);

private:
    struct Free {
        void operator()(SpeexPreprocessState* s) const { speex_preprocess_state_destroy(s); }
    };
    std::unique_ptr<SpeexPreprocessState, Free> state_;
};

// A mono sample-rate converter with a band-limiting filter.
class SpeexResampler {
public:
    SpeexResampler(int inRate, int outRate);
    // Converts what it can of `in` and appends the result to `out`.
    void process(const qint16* in, qsizetype count, std::vector<qint16>& out);
    void reset();

private:
    struct Free {
        void operator()(SpeexResamplerState* s) const { speex_resampler_destroy(s); }
    };
    std::unique_ptr<SpeexResamplerState, Free> state_;
    int inRate_;
    int outRate_;
};

// An adaptive jitter buffer whose timestamps count samples.
class SpeexJitterBuffer {
public:
    explicit SpeexJitterBuffer(int stepSize);
    JitterBuffer* get() const { return state_.get(); }

private:
    struct Free {
        void operator()(JitterBuffer* s) const { jitter_buffer_destroy(s); }
    };
    std::unique_ptr<JitterBuffer, Free> state_;
};
