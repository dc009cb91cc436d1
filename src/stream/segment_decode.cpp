/*
 * Decodes a compressed file on several threads by cutting it at restart points kept earlier. Each
 * worker claims the span between two neighbouring points, decodes it from the first point's state
 * and marks it done, while the reader takes the spans strictly in order and copies their bytes
 * out. Claims, the finished spans and the count of bytes in hand are shared under one mutex, with
 * one condition variable for workers and reader alike. Past the last point the reader goes on with
 * a single decoder that runs to the end of the data.
 */
#include "stream/segment_decode.h"

#include <algorithm>
#include <cstring>

namespace ostrel {

namespace {

// Threads beside the reader's own; a few are enough to outrun the disk.
size_t Workers()
{
    const uint32_t cores = DecodingThreads();
    // One core or none reported still gives one worker; 4 cores give 3, and 16 give 4.
    return std::clamp<size_t>(cores > 1 ? cores - 1 : 1, 1, 4);
}

}  // namespace

SegmentDecode::SegmentDecode(Compression compression, int fd,
                             std::shared_ptr<const RestartPoints> points,
                             std::optional<RestartPoint> start)
    : m_compression(compression), m_fd(fd), m_points(std::move(points)), m_nextFrom(std::move(start))
{
    m_consumed = m_nextFrom ? m_nextFrom->in : 0;
    for (size_t i = Workers(); i > 0; --i)
        m_workers.emplace_back([this] { Work(); });
}

SegmentDecode::~SegmentDecode()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

std::unique_ptr<Decompressor> SegmentDecode::DecoderFrom(const std::optional<RestartPoint>& point) const
{
    return point ? Decompressor::Resume(m_compression, m_fd, *point)
                 : Decompressor::Make(m_compression, m_fd);
}

void SegmentDecode::Work()
{
    for (;;) {
        Stretch* stretch = nullptr;
        {
            std::unique_lock lock(m_mutex);
            // The budget is tested before a stretch is added, so the bytes in hand may pass
            // kBudget by up to one stretch. A stretch larger than the budget can therefore still
            // be taken.
            m_changed.wait(lock, [this] {
                return m_stop || (!m_noMoreStretches && m_inHand < kBudget);
            });
            if (m_stop)
                return;
            const int64_t from = m_nextFrom ? m_nextFrom->out : 0;
            std::optional<RestartPoint> to = m_points->After(from);
            if (!to) {
                m_noMoreStretches = true;
                // The reader may be waiting for a stretch that will never be made, so it has to
                // hear of this too.
                m_changed.notify_all();
                continue;
            }
            auto made = std::make_unique<Stretch>();
            if (!m_spare.empty()) {
                made->bytes = std::move(m_spare.back());
                m_spare.pop_back();
            }
            made->from = std::move(m_nextFrom);
            // Claiming and moving on happen under one lock, so each stretch begins exactly where
            // the one before it ends.
            m_nextFrom = *to;
            made->to = std::move(*to);
            m_inHand += made->to.out - from;
            stretch = made.get();
            // The map owns the stretch through a pointer, so `stretch` stays valid while other
            // workers insert; the reader removes it only once it is done.
            m_stretches[m_nextToStart++] = std::move(made);
        }
        DecodeStretch(*stretch);
        {
            std::lock_guard lock(m_mutex);
            stretch->done = true;
        }
        m_changed.notify_all();
    }
}

void SegmentDecode::DecodeStretch(Stretch& stretch)
{
    const int64_t from = stretch.from ? stretch.from->out : 0;
    stretch.bytes.resize(static_cast<size_t>(stretch.to.out - from));
    std::unique_ptr<Decompressor> decoder = DecoderFrom(stretch.from);
    if (!decoder) {
        stretch.bytes.clear();
        stretch.status = Decompressor::Status::ReadFailed;
        return;
    }
    // In pieces, so that a reader that stops is not kept waiting.
    constexpr size_t kPiece = 1 << 20;
    size_t have = 0;
    while (have < stretch.bytes.size()) {
        size_t got = 0;
        const Decompressor::Status status = decoder->Decode(
            stretch.bytes.data() + have, std::min(kPiece, stretch.bytes.size() - have), got);
        have += got;
        if (got == 0) {
            stretch.status = status;
            break;
        }
        std::lock_guard lock(m_mutex);
        if (m_stop)
            return;
    }
    // What was decoded before a failure is kept, and the reader gets it ahead of the status.
    stretch.bytes.resize(have);
    // Bytes that differ from those the points were kept from fail as a
    // broken check at the member's end would.
    if (stretch.status == Decompressor::Status::Ok && !decoder->ChecksAs(stretch.to))
        stretch.status = Decompressor::Status::Corrupt;
}

bool SegmentDecode::NextStretch()
{
    std::unique_lock lock(m_mutex);
    if (m_current) {
        // Gives back the same span that was added at the claim, even if fewer bytes were decoded,
        // so the count stays balanced.
        m_inHand -= m_current->to.out - (m_current->from ? m_current->from->out : 0);
        m_spare.push_back(std::move(m_current->bytes));
        m_current.reset();
        m_changed.notify_all();
    }
    // Stretches may finish out of order, but only the one numbered m_reading will do. The wait
    // also ends when no more will be made and all that were made have been read.
    m_changed.wait(lock, [this] {
        const auto it = m_stretches.find(m_reading);
        return (it != m_stretches.end() && it->second->done) ||
               (m_noMoreStretches && m_reading == m_nextToStart);
    });
    const auto it = m_stretches.find(m_reading);
    if (it == m_stretches.end())
        return false;
    m_current = std::move(it->second);
    m_stretches.erase(it);
    ++m_reading;
    m_taken = 0;
    return true;
}

Decompressor::Status SegmentDecode::Decode(unsigned char* out, size_t count, size_t& got)
{
    got = 0;
    while (got < count && m_final == Decompressor::Status::Ok) {
        if (m_tail) {
            size_t more = 0;
            const Decompressor::Status status = m_tail->Decode(out + got, count - got, more);
            got += more;
            m_consumed = m_tail->Consumed();
            if (more == 0)
                m_final = status;
            continue;
        }
        if (m_current && m_taken < m_current->bytes.size()) {
            const size_t take = std::min(count - got, m_current->bytes.size() - m_taken);
            std::memcpy(out + got, m_current->bytes.data() + m_taken, take);
            m_taken += take;
            got += take;
            // The file's bytes behind a stretch are taken to be spread evenly.
            const int64_t from = m_current->from ? m_current->from->in : 0;
            // With points at 1000 and 5000 in the file and a quarter of the bytes taken, this
            // gives 2000.
            m_consumed = from + static_cast<int64_t>(static_cast<double>(m_current->to.in - from) *
                                                     m_taken / m_current->bytes.size());
            continue;
        }
        if (m_current) {
            m_consumed = m_current->to.in;
            // Looked at only once the stretch's bytes have all been handed out, so a failure
            // surfaces at its place in the data.
            if (m_current->status != Decompressor::Status::Ok) {
                m_final = m_current->status;
                break;
            }
        }
        if (NextStretch())
            continue;
        // After the last point the data is decoded as it comes.
        std::optional<RestartPoint> from;
        {
            std::lock_guard lock(m_mutex);
            // By now this is the last point claimed up to, or the initial start if no point
            // followed it; when empty, decoding begins at the file's start.
            from = m_nextFrom;
        }
        std::unique_ptr<Decompressor> decoder = DecoderFrom(from);
        if (!decoder) {
            m_final = Decompressor::Status::ReadFailed;
            break;
        }
        m_tail = std::make_unique<DecodeAhead>(std::move(decoder));
    }
    // An end or failure met after some bytes were copied is held back: this call returns Ok, and
    // the next one gives the status with no bytes.
    return got > 0 ? Decompressor::Status::Ok : m_final;
}

}  // namespace ostrel
