#include "stream/parallel_gunzip.h"

#include <algorithm>
#include <cstring>

#include <isa-l/crc.h>
#include <zlib.h>

namespace ostrel {

namespace {

// Below this a file decodes in order about as fast as threads start.
constexpr int64_t kLeastFile = 8 << 20;
// What a thread takes beside the pieces it hands over: its input, ISA-L's
// state and the marked decoder's symbols.
constexpr uint64_t kPerThread = 2 << 20;
constexpr size_t kWindow = gzip::kWindow;

}  // namespace

struct ParallelGunzip::Region {
    int64_t begin = 0, end = 0;  // of the file, where a stretch may begin
    enum class Search { Pending, Searching, Found, None } search = Search::Pending;
    uint64_t start = 0;  // the stretch's first bit, when Found
    std::deque<GunzipPiece> pieces;
    size_t held = 0;  // memory the pieces take
    bool done = false;
    StretchEnd result = StretchEnd::Failed;
};

// What a stretch's decoding asks, answered under the mutex.
class ParallelGunzip::Run : public StretchRun {
public:
    Run(ParallelGunzip& owner, Region& region, size_t index) : m_owner(owner), m_region(region), m_index(index) {}

    Reach After(int64_t end) override
    {
        std::unique_lock lock(m_owner.m_mutex);
        for (size_t next = m_index + 1;; ++next) {
            Region* region = m_owner.RegionAt(next);
            if (!region)
                return {m_owner.m_fileSize, std::nullopt, true};
            if (region->end <= end)
                continue;
            m_owner.Resolve(lock, *region);
            if (region->search == Region::Search::Found)
                return {static_cast<int64_t>((region->start + 7) / 8), region->start, false};
            return {region->end, std::nullopt, region->end == m_owner.m_fileSize};
        }
    }

    bool Hand(GunzipPiece piece) override
    {
        std::unique_lock lock(m_owner.m_mutex);
        if (m_owner.m_stop || m_owner.m_inOrder)
            return false;
        m_region.held += piece.Memory();
        m_region.pieces.push_back(std::move(piece));
        m_owner.m_changed.notify_all();
        // A stretch that decodes to much waits for the reader.
        m_owner.m_changed.wait(lock, [this] {
            return m_owner.m_stop || m_owner.m_inOrder || m_region.held <= m_owner.m_heldPerStretch;
        });
        return !m_owner.m_stop && !m_owner.m_inOrder;
    }

    std::vector<unsigned char> Buffer(size_t size) override
    {
        std::vector<unsigned char> buffer;
        {
            std::lock_guard lock(m_owner.m_mutex);
            if (!m_owner.m_spare.empty()) {
                buffer = std::move(m_owner.m_spare.back());
                m_owner.m_spare.pop_back();
            }
        }
        buffer.resize(size);
        return buffer;
    }

private:
    ParallelGunzip& m_owner;
    Region& m_region;
    const size_t m_index;
};

ParallelGunzip::Settings ParallelGunzip::ForThisMachine()
{
    Settings settings;
    settings.threads = DecodingThreads();
    settings.memory = DecodingMemory(static_cast<uint32_t>(settings.threads));
    return settings;
}

bool ParallelGunzip::Serves(int64_t fileSize)
{
    return DecodingThreads() >= 4 && fileSize >= kLeastFile;
}

ParallelGunzip::ParallelGunzip(int fd, int64_t fileSize, RestartPoints* points, const Settings& settings)
    : m_fd(fd), m_fileSize(fileSize), m_points(points), m_settings(settings),
      m_heldPerStretch(static_cast<size_t>(
          (settings.memory - std::min(settings.memory, kPerThread * settings.threads)) / (settings.threads + 1)))
{
    for (size_t i = 0; i < m_settings.threads; ++i)
        m_workers.emplace_back([this] { Work(); });
}

ParallelGunzip::~ParallelGunzip()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

int64_t ParallelGunzip::CheckedUpTo() const
{
    return m_rest ? std::max(m_checked, m_rest->CheckedUpTo()) : m_checked;
}

ParallelGunzip::Region* ParallelGunzip::RegionAt(size_t index)
{
    if (index < m_firstRegion)
        return nullptr;
    while (index - m_firstRegion >= m_regions.size()) {
        const int64_t begin = m_regions.empty() ? 0 : m_regions.back()->end;
        if (begin >= m_fileSize)
            return nullptr;
        auto region = std::make_unique<Region>();
        region->begin = begin;
        region->end = std::min(m_fileSize, begin + m_settings.stretch);
        if (begin == 0) {
            // The first stretch begins with the file's first member.
            region->search = Region::Search::Found;
            region->start = 0;
        }
        m_regions.push_back(std::move(region));
    }
    return m_regions[index - m_firstRegion].get();
}

void ParallelGunzip::Resolve(std::unique_lock<std::mutex>& lock, Region& region)
{
    m_changed.wait(lock, [&] { return region.search != Region::Search::Searching; });
    if (region.search != Region::Search::Pending)
        return;
    region.search = Region::Search::Searching;
    lock.unlock();
    const std::optional<uint64_t> start = FindStretchStart(m_fd, region.begin, region.end, m_fileSize);
    lock.lock();
    region.search = start ? Region::Search::Found : Region::Search::None;
    region.start = start.value_or(0);
    m_changed.notify_all();
}

void ParallelGunzip::Work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The regions in flight: one a thread, and one more.
        m_changed.wait(lock, [this] {
            return m_stop || m_inOrder || m_nextToTake <= m_firstRegion + m_settings.threads;
        });
        if (m_stop || m_inOrder)
            return;
        const size_t index = m_nextToTake;
        Region* region = RegionAt(index);
        if (!region)
            return;  // every region is taken
        ++m_nextToTake;
        Resolve(lock, *region);
        if (region->search != Region::Search::Found || m_stop || m_inOrder) {
            region->done = true;
            m_changed.notify_all();
            continue;
        }
        lock.unlock();
        Run run(*this, *region, index);
        const StretchEnd result = DecodeStretch(m_fd, region->start, region->end, run, m_settings.sizes);
        lock.lock();
        region->result = result;
        region->done = true;
        m_changed.notify_all();
    }
}

// ---- the reader's side ----

void ParallelGunzip::KeepRecent(std::span<const unsigned char> bytes)
{
    if (bytes.size() >= kWindow) {
        m_recent.assign(bytes.end() - kWindow, bytes.end());
        return;
    }
    if (m_recent.size() + bytes.size() > 2 * kWindow)
        m_recent.erase(m_recent.begin(), m_recent.end() - static_cast<std::ptrdiff_t>(kWindow - bytes.size()));
    m_recent.insert(m_recent.end(), bytes.begin(), bytes.end());
}

RestartPoint ParallelGunzip::PointAt(uint64_t bit) const
{
    RestartPoint point;
    point.in = static_cast<int64_t>((bit + 7) / 8);
    point.bits = static_cast<int>((8 - bit % 8) % 8);
    point.out = m_out;
    point.check = m_check;
    point.memberSize = m_memberSize;
    const size_t window = std::min<size_t>({kWindow, m_memberSize, m_recent.size()});
    point.window.assign(m_recent.end() - static_cast<std::ptrdiff_t>(window), m_recent.end());
    return point;
}

void ParallelGunzip::BeginStretch(const Region& region)
{
    m_stretchBegun = true;
    if (region.start == 0)
        return;
    // Marks stand for the 32 KiB before the stretch: index 0 the farthest.
    m_window.assign(kWindow, 0);
    const size_t have = std::min(kWindow, m_recent.size());
    std::copy(m_recent.end() - static_cast<std::ptrdiff_t>(have), m_recent.end(), m_window.end() - static_cast<std::ptrdiff_t>(have));
    m_windowFirstValid = std::max<int64_t>(0, m_memberStart - (m_out - static_cast<int64_t>(kWindow)));
    m_lastGood = PointAt(region.start);
    if (m_points && m_memberSize > 0 && m_points->Due(m_out))
        m_points->Add(*m_lastGood);
}

bool ParallelGunzip::Account(GunzipPiece& piece)
{
    if (!piece.symbols.empty()) {
        piece.bytes.resize(piece.symbols.size());
        for (size_t i = 0; i < piece.symbols.size(); ++i) {
            const deflate::Symbol symbol = piece.symbols[i];
            if (symbol < deflate::kMarked) {
                piece.bytes[i] = static_cast<unsigned char>(symbol);
                continue;
            }
            const int64_t index = symbol - deflate::kMarked;
            if (index < m_windowFirstValid)
                return false;  // before the member's start: no decoder in order takes it
            piece.bytes[i] = m_window[static_cast<size_t>(index)];
        }
        piece.symbols = {};
        piece.check = crc32_gzip_refl(0, piece.bytes.data(), piece.bytes.size());
    }
    const size_t size = piece.bytes.size();
    m_check = static_cast<uint32_t>(crc32_combine(m_check, piece.check, static_cast<z_off_t>(size)));
    m_memberSize += static_cast<uint32_t>(size);
    m_out += static_cast<int64_t>(size);
    KeepRecent(piece.bytes);
    m_consumed = piece.in;
    switch (piece.then) {
    case GunzipPiece::Then::Nothing: break;
    case GunzipPiece::Then::Block:
        if (m_points && m_memberSize > 0 && m_points->Due(m_out)) {
            m_lastGood = PointAt(piece.bit);
            m_points->Add(*m_lastGood);
        }
        break;
    case GunzipPiece::Then::MemberEnd:
        if (piece.trailer.check != m_check || piece.trailer.size != m_memberSize) {
            // The reader gets the member's bytes, then the failure, as from
            // one decoder; that one tells it.
            m_failAfterPiece = true;
            break;
        }
        m_checked = m_out;
        m_check = 0;
        m_memberSize = 0;
        m_memberStart = m_out;
        break;
    }
    return true;
}

bool ParallelGunzip::NextPiece()
{
    std::unique_lock lock(m_mutex);
    if (!m_piece.bytes.empty() && m_spare.size() < 2 * m_settings.threads)
        m_spare.push_back(std::move(m_piece.bytes));
    m_piece = GunzipPiece();
    m_taken = 0;
    for (;;) {
        Region* region = RegionAt(m_firstRegion);
        if (!region) {
            // The last stretch ended at a stop past the file's end.
            lock.unlock();
            InOrder();
            return true;
        }
        m_changed.wait(lock, [region] {
            return region->search == Region::Search::None || !region->pieces.empty() || region->done;
        });
        if (region->search == Region::Search::None) {
            m_changed.wait(lock, [region] { return region->done; });
            m_regions.pop_front();
            ++m_firstRegion;
            m_changed.notify_all();
            continue;
        }
        if (!m_stretchBegun)
            BeginStretch(*region);
        if (!region->pieces.empty()) {
            m_piece = std::move(region->pieces.front());
            region->pieces.pop_front();
            region->held -= m_piece.Memory();
            m_changed.notify_all();
            lock.unlock();
            if (!Account(m_piece)) {
                m_piece = GunzipPiece();
                InOrder();
            }
            return true;
        }
        switch (region->result) {
        case StretchEnd::AtStop:
            m_regions.pop_front();
            ++m_firstRegion;
            m_stretchBegun = false;
            m_changed.notify_all();
            continue;
        case StretchEnd::AtDataEnd:
            m_final = Decompressor::Status::End;
            return false;
        case StretchEnd::Failed:
        case StretchEnd::Dropped:
            break;
        }
        lock.unlock();
        InOrder();
        return true;
    }
}

void ParallelGunzip::InOrder()
{
    {
        std::lock_guard lock(m_mutex);
        m_inOrder = true;
        for (auto& region : m_regions) {
            region->pieces.clear();
            region->held = 0;
        }
    }
    m_changed.notify_all();
    std::unique_ptr<Decompressor> decoder = m_lastGood ? Decompressor::Resume(Compression::Gzip, m_fd, *m_lastGood)
                                                       : Decompressor::Make(Compression::Gzip, m_fd);
    if (!decoder) {
        m_final = Decompressor::Status::ReadFailed;
        return;
    }
    decoder->KeepRestartPoints(m_points);
    m_restSkip = m_produced - (m_lastGood ? m_lastGood->out : 0);
    m_rest = std::make_unique<DecodeAhead>(std::move(decoder));
}

Decompressor::Status ParallelGunzip::Decode(unsigned char* out, size_t count, size_t& got)
{
    got = 0;
    while (got < count && m_final == Decompressor::Status::Ok) {
        if (m_rest) {
            // What the reader has already comes again first.
            const size_t want = m_restSkip > 0
                                    ? static_cast<size_t>(std::min<int64_t>(m_restSkip, static_cast<int64_t>(count - got)))
                                    : count - got;
            size_t more = 0;
            const Decompressor::Status status = m_rest->Decode(out + got, want, more);
            if (more == 0) {
                m_final = status;
                break;
            }
            if (m_restSkip > 0) {
                m_restSkip -= static_cast<int64_t>(more);
                continue;
            }
            got += more;
            m_produced += static_cast<int64_t>(more);
            continue;
        }
        if (m_taken < m_piece.bytes.size()) {
            const size_t take = std::min(count - got, m_piece.bytes.size() - m_taken);
            std::memcpy(out + got, m_piece.bytes.data() + m_taken, take);
            m_taken += take;
            got += take;
            m_produced += static_cast<int64_t>(take);
            continue;
        }
        if (m_failAfterPiece) {
            m_failAfterPiece = false;
            InOrder();
            continue;
        }
        if (!NextPiece())
            break;
    }
    return got > 0 ? Decompressor::Status::Ok : m_final;
}

}  // namespace ostrel
