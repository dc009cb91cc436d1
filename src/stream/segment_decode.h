#pragma once
// A compressed file decoded again after a pass that kept restart points:
// the stretches between points are decoded side by side on a few threads,
// each from its own point, and handed to the reader in order, so a Read of
// every member takes a fraction of the time one decoder needs. Each
// stretch must end with the check that the next point holds, so the bytes
// are those that decoding from the start gives; the stretch after the last
// point is decoded as it comes, to the end of the data and its checks.
// Stretches in hand take at most kBudget bytes, whatever the file's size.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "stream/decode_ahead.h"

namespace ostrel {

class SegmentDecode : public DecodedSource {
public:
    static constexpr int64_t kBudget = 16 << 20;

    // From `start`, a point of `points`, or from the file's first byte.
    SegmentDecode(Compression compression, int fd, std::shared_ptr<const RestartPoints> points,
                  std::optional<RestartPoint> start);
    ~SegmentDecode() override;
    SegmentDecode(const SegmentDecode&) = delete;
    SegmentDecode& operator=(const SegmentDecode&) = delete;

    Decompressor::Status Decode(unsigned char* out, size_t count, size_t& got) override;
    int64_t Consumed() const override { return m_consumed; }
    // The stretches are checked only against the points of an earlier pass.
    int64_t CheckedUpTo() const override { return m_tail ? m_tail->CheckedUpTo() : 0; }

private:
    // One stretch: from a point (or the file's start) to the next point.
    struct Stretch {
        std::optional<RestartPoint> from;
        RestartPoint to;
        std::vector<unsigned char> bytes;
        Decompressor::Status status = Decompressor::Status::Ok;  // after the bytes
        bool done = false;
    };
    void Work();
    void DecodeStretch(Stretch& stretch);
    std::unique_ptr<Decompressor> DecoderFrom(const std::optional<RestartPoint>& point) const;
    // The reader's next stretch, waited for; null when the tail follows.
    bool NextStretch();

    const Compression m_compression;
    const int m_fd;
    const std::shared_ptr<const RestartPoints> m_points;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<size_t, std::unique_ptr<Stretch>> m_stretches;  // by their order
    size_t m_nextToStart = 0;
    std::optional<RestartPoint> m_nextFrom;  // where the next stretch begins
    bool m_noMoreStretches = false;          // the tail begins at m_nextFrom
    int64_t m_inHand = 0;                    // bytes of stretches not yet read
    // Buffers of stretches read, for the next ones: freed and made anew on
    // each thread, they would stay with the threads' heaps.
    std::vector<std::vector<unsigned char>> m_spare;
    bool m_stop = false;

    // The reader's side.
    size_t m_reading = 0;
    std::unique_ptr<Stretch> m_current;
    size_t m_taken = 0;
    std::unique_ptr<DecodeAhead> m_tail;
    Decompressor::Status m_final = Decompressor::Status::Ok;
    int64_t m_consumed = 0;

    std::vector<std::thread> m_workers;
};

}  // namespace ostrel
