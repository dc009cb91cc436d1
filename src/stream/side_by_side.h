#pragma once
// A compressed file of several streams (bzip2, as pbzip2 and lbzip2 write
// it) or frames (zstd) decoded a stream at a time on several threads, each
// stream on its own, and handed to the reader in order once it has ended
// whole exactly where the next was found to begin. At the first stream
// that does not (its start was only the magic standing in the data, the
// data is damaged, or it decodes to more than a thread may hold) the file
// is decoded again from its first byte by one decoder, as it always was,
// and what the reader already has is passed over: the reader sees the same
// bytes and the same outcome as from that one decoder. The last stream
// (where no next one is found) is decoded in order from its start.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "stream/decode_ahead.h"
#include "stream/stream_starts.h"

namespace ostrel {

class SideBySide : public DecodedSource {
public:
    // The most that one stream may decode to; a longer one is left to the
    // decoding in order.
    static constexpr size_t kMostHeld = 4 << 20;

    // Whether a file of this compression is decoded so on this machine.
    static bool Serves(Compression compression);

    SideBySide(Compression compression, int fd);
    ~SideBySide() override;
    SideBySide(const SideBySide&) = delete;
    SideBySide& operator=(const SideBySide&) = delete;

    Decompressor::Status Decode(unsigned char* out, size_t count, size_t& got) override
    {
        return Give(out, nullptr, count, got);
    }
    Decompressor::Status Pass(unsigned char* scratch, size_t count, size_t& got) override
    {
        return Give(nullptr, scratch, count, got);
    }
    int64_t Consumed() const override { return m_consumed; }
    int64_t CheckedUpTo() const override;

private:
    // Copies the bytes to `out`, or, when it is null, passes over them.
    Decompressor::Status Give(unsigned char* out, unsigned char* scratch, size_t count, size_t& got);
    // One stream, between two starts found in the file.
    struct Unit {
        int64_t in = 0, end = 0;
        std::deque<std::vector<unsigned char>> decoded;
        size_t held = 0;     // bytes in `decoded`
        bool done = false;
        bool whole = false;  // its decoder ended at `end`, the stream whole
    };
    void Work();
    // `packed` is the thread's, for a frame's bytes.
    void DecodeUnit(Unit& unit, std::vector<unsigned char>& packed);
    // A zstd frame that says its size, at once; false when it does not.
    bool DecodeFrame(Unit& unit, std::vector<unsigned char>& packed);
    // A buffer read before, or a new one.
    std::vector<unsigned char> SparePiece();
    // The reader's: the next unit's bytes, waited for; false when the
    // file could not be decoded in order instead.
    bool TakeDecoded();
    // By one decoder, from a stream's start at `from` to the end.
    bool DecodeInOrder(int64_t from);

    const Compression m_compression;
    const int m_fd;
    const size_t m_threads;
    StreamStarts m_starts;

    bool m_started = false;                // the reader's first Decode came
    std::optional<int64_t> m_secondStart;  // found then, before any thread

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<Unit>> m_units;  // in the file's order; the first is read
    int64_t m_nextStart = 0;      // where the stream after the last unit begins
    bool m_finding = false;       // a worker looks for the next start
    bool m_noMoreUnits = false;   // the rest, from m_nextStart, is decoded in order
    bool m_inOrder = false;       // the reader decodes in order now: units are dropped
    bool m_stop = false;
    // Buffers of pieces read, for the next ones: freed and made anew on
    // each thread, they would stay with the threads' heaps.
    std::vector<std::vector<unsigned char>> m_spare;

    // The reader's side.
    std::deque<std::vector<unsigned char>> m_ready;  // of a unit that ended whole
    std::vector<std::vector<unsigned char>> m_read;  // buffers read, for m_spare
    size_t m_taken = 0;       // of m_ready's first
    int64_t m_produced = 0;   // bytes given
    int64_t m_checked = 0;    // up to where the units given were whole
    int64_t m_consumed = 0;
    std::unique_ptr<DecodeAhead> m_rest;
    Decompressor::Status m_final = Decompressor::Status::Ok;

    std::vector<std::thread> m_workers;
};

}  // namespace ostrel
