#include "stream/side_by_side.h"

#include <algorithm>
#include <cstring>

namespace ostrel {

namespace {

constexpr size_t kPiece = 512 * 1024;  // decoded at a time

}  // namespace

bool SideBySide::Serves(Compression compression)
{
    // zstd decodes faster than a reader takes its bytes: frames side by
    // side pay only where there are cores to spare.
    switch (compression) {
    case Compression::Bzip2: return DecodingThreads() >= 2;
    case Compression::Zstd: return DecodingThreads() >= 4;
    default: return false;
    }
}

SideBySide::SideBySide(Compression compression, int fd)
    : m_compression(compression), m_fd(fd), m_threads(DecodingThreads()), m_starts(compression, fd)
{
}

SideBySide::~SideBySide()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

int64_t SideBySide::CheckedUpTo() const
{
    return m_rest ? std::max(m_checked, m_rest->CheckedUpTo()) : m_checked;
}

void SideBySide::Work()
{
    std::vector<unsigned char> packed;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A unit decoding or waiting to be read for each thread, and one more.
        m_changed.wait(lock, [this] {
            return m_stop || (!m_noMoreUnits && !m_inOrder && !m_finding && m_units.size() <= m_threads);
        });
        if (m_stop)
            return;
        m_finding = true;
        const int64_t start = m_nextStart;
        lock.unlock();
        const std::optional<int64_t> end = start == 0 ? m_secondStart : m_starts.After(start);
        lock.lock();
        m_finding = false;
        m_changed.notify_all();
        if (!end || m_inOrder) {
            m_noMoreUnits = true;
            continue;
        }
        m_units.push_back(std::make_unique<Unit>());
        Unit& unit = *m_units.back();
        unit.in = start;
        unit.end = *end;
        m_nextStart = *end;
        lock.unlock();
        DecodeUnit(unit, packed);
        lock.lock();
    }
}

std::vector<unsigned char> SideBySide::SparePiece()
{
    std::lock_guard lock(m_mutex);
    if (m_spare.empty())
        return {};
    std::vector<unsigned char> piece = std::move(m_spare.back());
    m_spare.pop_back();
    return piece;
}

bool SideBySide::DecodeFrame(Unit& unit, std::vector<unsigned char>& packed)
{
    // A frame that decodes to what a unit may hold takes little more.
    const int64_t length = unit.end - unit.in;
    if (length > static_cast<int64_t>(2 * kMostHeld))
        return false;
    packed.resize(static_cast<size_t>(length));
    if (m_starts.ReadAt(unit.in, packed.data(), packed.size()) != packed.size())
        return false;
    std::vector<unsigned char> piece = SparePiece();
    const std::optional<bool> whole = DecodeZstdFrame(packed, kMostHeld, piece);
    std::lock_guard lock(m_mutex);
    if (!whole) {
        m_spare.push_back(std::move(piece));
        return false;
    }
    if (m_stop || m_inOrder)
        return true;
    unit.held = piece.size();
    if (!piece.empty())
        unit.decoded.push_back(std::move(piece));
    unit.done = true;
    unit.whole = *whole;
    m_changed.notify_all();
    return true;
}

void SideBySide::DecodeUnit(Unit& unit, std::vector<unsigned char>& packed)
{
    if (m_compression == Compression::Zstd && DecodeFrame(unit, packed))
        return;
    std::unique_ptr<Decompressor> decoder = Decompressor::AtStream(m_compression, m_fd, unit.in, 0, unit.end);
    for (;;) {
        std::vector<unsigned char> piece = SparePiece();
        piece.resize(kPiece);
        size_t got = 0;
        const Decompressor::Status status =
            decoder ? decoder->Decode(piece.data(), piece.size(), got) : Decompressor::Status::Corrupt;
        piece.resize(got);
        std::lock_guard lock(m_mutex);
        if (m_stop || m_inOrder)
            return;
        unit.held += got;
        if (got == 0 || unit.held > kMostHeld) {
            unit.done = true;
            unit.whole = got == 0 && status == Decompressor::Status::End && decoder->Consumed() == unit.end;
            m_changed.notify_all();
            return;
        }
        unit.decoded.push_back(std::move(piece));
    }
}

bool SideBySide::TakeDecoded()
{
    // Every byte given so far came from streams that ended whole.
    m_checked = m_produced;
    std::unique_lock lock(m_mutex);
    for (auto& piece : m_read)
        if (m_spare.size() < (m_threads + 2) * (kMostHeld / kPiece + 1))
            m_spare.push_back(std::move(piece));
    m_read.clear();
    m_changed.wait(lock, [this] {
        return m_units.empty() ? m_noMoreUnits && !m_finding : m_units.front()->done;
    });
    if (m_units.empty()) {
        // The last stream, or those after one too long to find the next:
        // in order from there.
        const int64_t from = m_nextStart;
        lock.unlock();
        return DecodeInOrder(from);
    }
    Unit& unit = *m_units.front();
    if (!unit.whole) {
        m_inOrder = true;
        for (auto& each : m_units)
            each->decoded.clear();
        m_changed.notify_all();
        lock.unlock();
        return DecodeInOrder(0);
    }
    m_ready = std::move(unit.decoded);
    m_taken = 0;
    m_consumed = unit.end;
    m_units.pop_front();
    m_changed.notify_all();
    return true;
}

bool SideBySide::DecodeInOrder(int64_t from)
{
    // From a stream's start after streams that ended whole, or, after one
    // that did not, from the file's first byte with what the reader has
    // passed over: a damaged stream then gives what it always gave.
    std::unique_ptr<Decompressor> decoder =
        from == 0 ? Decompressor::Make(m_compression, m_fd)
                  : Decompressor::AtStream(m_compression, m_fd, from, m_produced);
    if (!decoder) {
        m_final = Decompressor::Status::ReadFailed;
        return false;
    }
    m_rest = std::make_unique<DecodeAhead>(std::move(decoder), from == 0 ? m_produced : 0);
    return true;
}

Decompressor::Status SideBySide::Give(unsigned char* out, unsigned char* scratch, size_t count, size_t& got)
{
    got = 0;
    // Made only now, and only for a file of several streams: a stream that
    // is replaced before it is read needs no threads, and a file of one
    // stream only the one that decodes it ahead.
    if (!m_started) {
        m_started = true;
        m_secondStart = m_starts.After(0);
        if (!m_secondStart)
            DecodeInOrder(0);
        else
            for (size_t i = 0; i < m_threads; ++i)
                m_workers.emplace_back([this] { Work(); });
    }
    while (got < count && m_final == Decompressor::Status::Ok) {
        if (m_rest) {
            size_t more = 0;
            unsigned char* at = (out ? out : scratch) + got;
            const Decompressor::Status status =
                out ? m_rest->Decode(at, count - got, more) : m_rest->Pass(at, count - got, more);
            m_consumed = std::max(m_consumed, m_rest->Consumed());
            if (more == 0) {
                m_final = status;
                break;
            }
            got += more;
            m_produced += static_cast<int64_t>(more);
            continue;
        }
        if (!m_ready.empty() && m_taken < m_ready.front().size()) {
            const std::vector<unsigned char>& piece = m_ready.front();
            const size_t take = std::min(count - got, piece.size() - m_taken);
            if (out)
                std::memcpy(out + got, piece.data() + m_taken, take);
            m_taken += take;
            got += take;
            m_produced += static_cast<int64_t>(take);
            continue;
        }
        if (!m_ready.empty()) {
            m_read.push_back(std::move(m_ready.front()));
            m_ready.pop_front();
            m_taken = 0;
            if (!m_ready.empty())
                continue;
        }
        if (!TakeDecoded())
            break;
    }
    return got > 0 ? Decompressor::Status::Ok : m_final;
}

}  // namespace ostrel
