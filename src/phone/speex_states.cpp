/*
 * Owns SpeexDSP C states. Each constructor creates its state and throws bad_alloc when creation
 * returns null, so a constructed object always holds a state. The members forward to the matching
 * library calls.
 */
#include "phone/speex_states.h"

#include <new>

SpeexEcho::SpeexEcho(int frameSize, int filterLength, int rate)
    : state_(speex_echo_state_init(frameSize, filterLength)) {
    if (!state_)
        throw std::bad_alloc();
    // The ctl interface takes its value by pointer, hence the address of the copied rate.
    speex_echo_ctl(state_.get(), SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
}

void SpeexEcho::cancel(const qint16* near, const qint16* far, qint16* out) {
    speex_echo_cancellation(state_.get(), near, far, out);
}

SpeexPreprocess::SpeexPreprocess(int frameSize, int rate, const SpeexEcho& echo)
    : state_(speex_preprocess_state_init(frameSize, rate)) {
    if (!state_)
        throw std::bad_alloc();
    int on = 1;
    speex_preprocess_ctl(state_.get(), SPEEX_PREPROCESS_SET_DENOISE, &on);
    speex_preprocess_ctl(state_.get(), SPEEX_PREPROCESS_SET_AGC, &on);
    // The preprocessor is handed the echo canceller's raw state for residual echo suppression, so
    // that SpeexEcho has to outlive this object.
    speex_preprocess_ctl(state_.get(), SPEEX_PREPROCESS_SET_ECHO_STATE, echo.get());
}

void SpeexPreprocess::run(qint16* frame) {
    speex_preprocess_run(state_.get(), frame);
}

SpeexResampler::SpeexResampler(int inRate, int outRate)
    : inRate_(inRate)
    , outRate_(outRate) {
    int error = 0;
    state_.reset(speex_resampler_init(1, spx_uint32_t(inRate), spx_uint32_t(outRate),
                                      SPEEX_RESAMPLER_QUALITY_VOIP, &error));
    if (!state_)
        throw std::bad_alloc();
    // Skipping the filter's leading zeros keeps output aligned with input from the first sample.
    speex_resampler_skip_zeros(state_.get());
}

void SpeexResampler::process(const qint16* in, qsizetype count, std::vector<qint16>& out) {
    while (count > 0) {
        const size_t start = out.size();
        // Input is fed in chunks of at most 65536 samples; room for output is the rate-scaled
        // length plus 16 samples of slack.
        spx_uint32_t inLen = spx_uint32_t(std::min<qsizetype>(count, 1 << 16));
        // Example: 160 samples from 8000 to 48000 Hz reserve 960 + 16 = 976 slots, then out is
        // trimmed to what was actually written.
        spx_uint32_t outLen = spx_uint32_t(qint64(inLen) * outRate_ / inRate_ + 16);
        out.resize(start + outLen);
        speex_resampler_process_int(state_.get(), 0, in, &inLen, out.data() + start, &outLen);
        out.resize(start + outLen);
        // Stops when the resampler consumed nothing, so the loop cannot spin without progress.
        if (inLen == 0)
            break;
        in += inLen;
        count -= inLen;
    }
}

void SpeexResampler::reset() {
    // Clears the filter history and skips the leading zeros again, as a fresh state would.
    speex_resampler_reset_mem(state_.get());
    speex_resampler_skip_zeros(state_.get());
}

SpeexJitterBuffer::SpeexJitterBuffer(int stepSize)
    : state_(jitter_buffer_init(stepSize)) {
    if (!state_)
        throw std::bad_alloc();
}
