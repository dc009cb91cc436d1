#pragma once
// The first pass over a large gzip file, decoded in stretches on several
// threads without an index. The file is cut into regions; in each after the
// first a block start is looked for (FindStretchStart), and the stretch
// from it is decoded (DecodeStretch) to the next region's start, where the
// decoding must arrive exactly at a block's start. Once a stretch has ended,
// its last 32 KiB tell the stretch after what its marks stand for, and that
// one's thread puts them in. The reader takes the stretches in order on its
// own thread: it checks each member's CRC-32 and size at its trailer over
// the bytes in order, and keeps restart points as one decoder keeps them
// (block starts, their window, the member's check and size so far), by the
// same spacing rule. Stretches in flight are one a thread and one more, and
// their size follows the ratio met, so that their bytes keep to the memory
// the pass may take.
//
// A stretch whose start was false, that fails to decode or whose member
// fails its check makes the pass go on by one decoder in order from the
// file's first byte, passing over what the reader already has, so the
// reader sees the same bytes and the same outcome as from one decoder,
// never other bytes.

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "stream/decode_ahead.h"
#include "stream/gunzip_stretch.h"

namespace ostrel {

class ParallelGunzip : public DecodedSource {
public:
    struct Settings {
        size_t threads = 4;
        int64_t stretch = 4 << 20;  // bytes of the file between places where stretches may begin
        uint64_t memory = 0;        // the most that the threads and the pieces in hand take
        StretchSizes sizes;
    };
    // For this machine: its decoding threads and their memory.
    static Settings ForThisMachine();
    // Whether the first pass over a gzip file of this size is decoded so here.
    static bool Serves(int64_t fileSize);

    // Keeps restart points in `points` (null: none).
    ParallelGunzip(int fd, int64_t fileSize, RestartPoints* points, const Settings& settings);
    ~ParallelGunzip() override;
    ParallelGunzip(const ParallelGunzip&) = delete;
    ParallelGunzip& operator=(const ParallelGunzip&) = delete;

    Decompressor::Status Decode(unsigned char* out, size_t count, size_t& got) override
    {
        return Give(out, count, got);
    }
    Decompressor::Status Pass(unsigned char*, size_t count, size_t& got) override
    {
        return Give(nullptr, count, got);
    }
    int64_t Consumed() const override { return m_rest ? m_rest->Consumed() : m_consumed; }
    int64_t CheckedUpTo() const override;
    // Whether the pass went on by one decoder in order.
    bool FellBack() const { return m_rest != nullptr; }

private:
    struct Region;
    struct Window;
    class Run;

    void Work();
    // The region of that index, made when first asked for; null past the
    // file's end. With the mutex held.
    Region* RegionAt(size_t index);
    // Looks for the region's stretch start unless that is done or being
    // done (then waits for it).
    void Resolve(std::unique_lock<std::mutex>& lock, Region& region);
    // Once the pass stops or goes on in order. With the mutex held.
    void WakeAll();

    // Bytes of the file between the places where stretches may begin: as
    // many as the decoded data of a stretch may take in its share of the
    // memory, by the ratio met so far.
    int64_t StretchSize() const;
    int64_t StretchAt(int64_t begin) const;
    // With the mutex held: the region's stretch has ended so; and the
    // stretches that waited for a window now known are ended.
    void Ended(Region& region, StretchEnd result);
    void EndParked(std::unique_lock<std::mutex>& lock);

    // The reader's side: bytes to `out`, or passed over without a copy
    // when it is null.
    Decompressor::Status Give(unsigned char* out, size_t count, size_t& got);
    bool NextPiece();
    void BeginStretch(const Region& region);
    void Account(GunzipPiece& piece);
    RestartPoint PointAt(uint64_t bit) const;
    void InOrder();

    const int m_fd;
    const int64_t m_fileSize;
    RestartPoints* const m_points;
    const Settings m_settings;
    const size_t m_heldPerStretch;

    std::mutex m_mutex;
    std::condition_variable m_changed;        // for the threads
    std::condition_variable m_readerChanged;  // for the reader
    std::deque<std::unique_ptr<Region>> m_regions;  // from the reader's on, in the file's order
    size_t m_firstRegion = 0;  // the index of m_regions' first
    size_t m_nextToTake = 0;   // the next region for a thread
    bool m_inOrder = false;    // the reader decodes in order now: the stretches are dropped
    bool m_stop = false;
    std::vector<std::vector<unsigned char>> m_spare;  // buffers of pieces read
    // The last 32 KiB of each stretch decoded, by the first bit of the
    // stretch after, whose marks stand for them.
    std::map<uint64_t, std::shared_ptr<const Window>> m_windows;
    int64_t m_decodedIn = 0, m_decodedOut = 0;  // of the stretches decoded so far

    // The reader's side.
    GunzipPiece m_piece;
    size_t m_taken = 0;
    bool m_failAfterPiece = false;
    bool m_stretchBegun = false;
    int64_t m_out = 0;          // bytes of the pieces taken
    int64_t m_produced = 0;     // bytes given
    uint32_t m_check = 0;       // the member's CRC-32 so far
    uint32_t m_memberSize = 0;  // and its size, modulo 2^32
    int64_t m_checked = 0;
    int64_t m_consumed = 0;
    std::vector<unsigned char> m_recent;  // the last 32 KiB or more given
    std::unique_ptr<DecodeAhead> m_rest;
    Decompressor::Status m_final = Decompressor::Status::Ok;

    std::vector<std::thread> m_workers;
};

}  // namespace ostrel
