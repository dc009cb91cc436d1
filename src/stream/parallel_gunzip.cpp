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

// Keeps the last 32 KiB or more of what came in `kept`, with `bytes` after them.
void KeepWindow(std::vector<unsigned char>& kept, std::span<const unsigned char> bytes)
{
    if (bytes.size() >= kWindow) {
        kept.assign(bytes.end() - kWindow, bytes.end());
        return;
    }
    if (kept.size() + bytes.size() > 2 * kWindow)
        kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(kWindow - bytes.size()));
    kept.insert(kept.end(), bytes.begin(), bytes.end());
}

}  // namespace

struct ParallelGunzip::Region {
    int64_t begin = 0, end = 0;  // of the file, where a stretch may begin
    enum class Search { Pending, Searching, Found, None } search = Search::Pending;
    uint64_t start = 0;  // the stretch's first bit, when Found
    std::deque<GunzipPiece> pieces;  // without marks, for the reader
    size_t held = 0;  // memory the pieces take
    std::condition_variable drained;  // the reader took a piece
    bool done = false;
    StretchEnd result = StretchEnd::Failed;
    std::unique_ptr<Run> run;  // of the stretch, while the region lasts
};

// The 32 KiB before a stretch, which its marks stand for; those before
// `member` came before the member that goes on into the stretch, and no
// mark may stand for them.
struct ParallelGunzip::Window {
    std::vector<unsigned char> bytes = std::vector<unsigned char>(kWindow);
    size_t member = kWindow;
};

// A stretch's decoding: what it asks, answered under the mutex, and its
// pieces, held back while they have marks and the stretch before has not
// told what they stand for.
class ParallelGunzip::Run : public StretchRun {
public:
    Run(ParallelGunzip& owner, Region& region, size_t index) : m_owner(owner), m_region(region), m_index(index)
    {
        // Before the file's first byte there is nothing a mark may stand for.
        if (region.start == 0)
            m_before = std::make_shared<const Window>();
    }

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
            if (region->search == Region::Search::Found) {
                m_stop = region->start;
                return {static_cast<int64_t>((region->start + 7) / 8), region->start, false};
            }
            return {region->end, std::nullopt, region->end == m_owner.m_fileSize};
        }
    }

    bool Hand(GunzipPiece piece) override
    {
        std::unique_lock lock(m_owner.m_mutex);
        if (!m_held.empty() || !piece.marks.empty()) {
            m_heldMemory += piece.Memory();
            m_held.push_back(std::move(piece));
            // Until the stretch before has ended, and then only as far as
            // the share of memory allows.
            if (!m_before && !FindBefore(lock, m_heldMemory + m_region.held > m_owner.m_heldPerStretch))
                return Wanted();
            if (!m_before)
                return Wanted();
            while (!m_held.empty()) {
                GunzipPiece next = std::move(m_held.front());
                m_held.pop_front();
                m_heldMemory -= next.Memory();
                if (!Deliver(lock, std::move(next)))
                    return false;
            }
            return Wanted();
        }
        return Deliver(lock, std::move(piece));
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

    bool Before(std::span<const unsigned char>& window, size_t& member) override
    {
        std::unique_lock lock(m_owner.m_mutex);
        if (!m_before && !FindBefore(lock, false))
            return false;
        window = m_before->bytes;
        member = m_before->member;
        return true;
    }

    // Once the decoding has ended: the pieces held back go to the reader,
    // and a stretch that ended at the next one's start leaves it its
    // window. Nothing while the stretch waits for the window before it:
    // the thread that leaves that window ends this stretch (Resume).
    std::optional<StretchEnd> Finish(std::unique_lock<std::mutex>& lock, StretchEnd end)
    {
        m_end = end;
        // A short stretch's window takes bytes from the one before.
        const bool whole = end == StretchEnd::AtStop || end == StretchEnd::AtDataEnd;
        const bool wantBefore =
            !m_held.empty() || (end == StretchEnd::AtStop && m_decoded < static_cast<int64_t>(kWindow));
        if (whole && wantBefore && !m_before && !FindBefore(lock, false)) {
            if (!Wanted())
                return StretchEnd::Dropped;
            m_parked = true;
            return std::nullopt;
        }
        return Complete(lock);
    }

    bool Parked() const { return m_parked; }

    StretchEnd Resume(std::unique_lock<std::mutex>& lock, std::shared_ptr<const Window> before)
    {
        m_parked = false;
        m_before = std::move(before);
        return Complete(lock);
    }

private:
    bool Wanted() const { return !m_owner.m_stop && !m_owner.m_inOrder && !m_broken; }

    // With the window before known, where one was needed.
    StretchEnd Complete(std::unique_lock<std::mutex>& lock)
    {
        if (m_end == StretchEnd::AtStop || m_end == StretchEnd::AtDataEnd) {
            // The pieces fit the stretch's share: they go without waiting.
            while (!m_held.empty()) {
                GunzipPiece next = std::move(m_held.front());
                m_held.pop_front();
                if (!Deliver(lock, std::move(next), false))
                    return m_broken ? StretchEnd::Failed : StretchEnd::Dropped;
            }
        }
        if (m_broken)
            return StretchEnd::Failed;
        if (m_end == StretchEnd::AtStop && m_stop) {
            m_owner.m_windows[*m_stop] = WindowAfter();
            m_owner.m_decodedIn += static_cast<int64_t>(*m_stop / 8) - static_cast<int64_t>(m_region.start / 8);
            m_owner.m_decodedOut += m_decoded;
        }
        return m_end;
    }

    // The window of the stretch before, waited for when `wait`; false when
    // the stretch is no longer wanted.
    bool FindBefore(std::unique_lock<std::mutex>& lock, bool wait)
    {
        auto found = m_owner.m_windows.end();
        auto known = [&] {
            found = m_owner.m_windows.find(m_region.start);
            return found != m_owner.m_windows.end();
        };
        if (wait)
            m_owner.m_changed.wait(lock, [&] { return !Wanted() || known(); });
        if (!Wanted() || !known())
            return false;
        m_before = found->second;
        m_owner.m_windows.erase(found);
        return true;
    }

    // Puts the marks in, keeps the stretch's last bytes and gives the
    // piece to the reader, waiting while the reader has its share in hand.
    bool Deliver(std::unique_lock<std::mutex>& lock, GunzipPiece piece, bool wait = true)
    {
        if (!piece.marks.empty()) {
            lock.unlock();
            const bool sound = PutMarksIn(piece);
            lock.lock();
            if (!sound) {
                m_broken = true;
                return false;
            }
        }
        m_decoded += static_cast<int64_t>(piece.bytes.size());
        KeepWindow(m_tail, piece.bytes);
        if (piece.then == GunzipPiece::Then::MemberEnd)
            m_memberStart = m_decoded;
        if (!Wanted())
            return false;
        m_region.held += piece.Memory();
        m_region.pieces.push_back(std::move(piece));
        m_owner.m_readerChanged.notify_one();
        if (wait)
            m_region.drained.wait(lock, [this] { return !Wanted() || m_region.held <= m_owner.m_heldPerStretch; });
        return Wanted();
    }

    // False when a mark stands for a byte of an earlier member, which no
    // decoder in order takes.
    bool PutMarksIn(GunzipPiece& piece) const
    {
        for (const GunzipPiece::Mark& mark : piece.marks) {
            if (mark.Index() < m_before->member)
                return false;
            piece.bytes[mark.At()] = m_before->bytes[mark.Index()];
        }
        piece.marks = {};
        piece.check = crc32_gzip_refl(0, piece.bytes.data(), piece.bytes.size());
        return true;
    }

    std::shared_ptr<const Window> WindowAfter() const
    {
        auto window = std::make_shared<Window>();
        const size_t own = std::min(kWindow, m_tail.size());
        std::copy(m_tail.end() - static_cast<std::ptrdiff_t>(own), m_tail.end(),
                  window->bytes.end() - static_cast<std::ptrdiff_t>(own));
        if (own < kWindow)
            std::copy(m_before->bytes.end() - static_cast<std::ptrdiff_t>(kWindow - own), m_before->bytes.end(),
                      window->bytes.begin());
        if (m_memberStart >= 0) {
            window->member = kWindow - std::min<size_t>(kWindow, static_cast<size_t>(m_decoded - m_memberStart));
        } else {
            window->member = m_before ? m_before->member - std::min(m_before->member, own) : 0;
        }
        return window;
    }

    ParallelGunzip& m_owner;
    Region& m_region;
    const size_t m_index;
    std::optional<uint64_t> m_stop;
    std::shared_ptr<const Window> m_before;  // once known
    std::deque<GunzipPiece> m_held;          // waiting for it
    size_t m_heldMemory = 0;
    std::vector<unsigned char> m_tail;  // the stretch's last 32 KiB or more
    int64_t m_decoded = 0;              // bytes of the stretch given
    int64_t m_memberStart = -1;         // where the last member that began in the stretch begins
    bool m_broken = false;
    StretchEnd m_end = StretchEnd::Dropped;
    bool m_parked = false;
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
        WakeAll();
    }
    for (std::thread& worker : m_workers)
        worker.join();
}

void ParallelGunzip::WakeAll()
{
    m_changed.notify_all();
    m_readerChanged.notify_all();
    for (auto& region : m_regions)
        region->drained.notify_all();
}

int64_t ParallelGunzip::CheckedUpTo() const
{
    return m_rest ? std::max(m_checked, m_rest->CheckedUpTo()) : m_checked;
}

int64_t ParallelGunzip::StretchSize() const
{
    // Until a stretch has ended, text's ratio; marks take a little more,
    // and the ratio varies from stretch to stretch.
    constexpr double kFirstRatio = 3, kMarkedShare = 1.3, kMargin = 0.6;
    constexpr int64_t kLeast = 64 * 1024;
    const double ratio = m_decodedIn > 0 ? static_cast<double>(m_decodedOut) / static_cast<double>(m_decodedIn) : kFirstRatio;
    const auto fits = static_cast<int64_t>(kMargin * static_cast<double>(m_heldPerStretch) / (ratio * kMarkedShare));
    return std::clamp(fits, std::min(kLeast, m_settings.stretch), m_settings.stretch);
}

int64_t ParallelGunzip::StretchAt(int64_t begin) const
{
    // Towards the end, stretches that end about together.
    const auto share = (m_fileSize - begin) / static_cast<int64_t>(m_settings.threads);
    return std::min(StretchSize(), std::max<int64_t>(share, std::min<int64_t>(64 * 1024, m_settings.stretch)));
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
        region->end = std::min(m_fileSize, begin + StretchAt(begin));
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
    m_readerChanged.notify_one();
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
            m_readerChanged.notify_one();
            continue;
        }
        region->run = std::make_unique<Run>(*this, *region, index);
        lock.unlock();
        const StretchEnd decoded = DecodeStretch(m_fd, region->start, region->end, *region->run, m_settings.sizes);
        lock.lock();
        if (const std::optional<StretchEnd> result = region->run->Finish(lock, decoded))
            Ended(*region, *result);
        EndParked(lock);
    }
}

void ParallelGunzip::Ended(Region& region, StretchEnd result)
{
    region.result = result;
    region.done = true;
    m_changed.notify_all();
    m_readerChanged.notify_one();
}

void ParallelGunzip::EndParked(std::unique_lock<std::mutex>& lock)
{
    for (bool more = true; more;) {
        more = false;
        for (auto& region : m_regions) {
            if (!region->run || !region->run->Parked())
                continue;
            const auto window = m_windows.find(region->start);
            if (window == m_windows.end())
                continue;
            std::shared_ptr<const Window> before = window->second;
            m_windows.erase(window);
            Ended(*region, region->run->Resume(lock, std::move(before)));
            more = true;
            break;
        }
    }
}

// ---- the reader's side ----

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
    if (m_points && m_memberSize > 0 && m_points->Due(m_out))
        m_points->Add(PointAt(region.start));
}

void ParallelGunzip::Account(GunzipPiece& piece)
{
    const size_t size = piece.bytes.size();
    m_check = static_cast<uint32_t>(crc32_combine(m_check, piece.check, static_cast<z_off_t>(size)));
    m_memberSize += static_cast<uint32_t>(size);
    m_out += static_cast<int64_t>(size);
    KeepWindow(m_recent, piece.bytes);
    m_consumed = piece.in;
    switch (piece.then) {
    case GunzipPiece::Then::Nothing: break;
    case GunzipPiece::Then::Block:
        if (m_points && m_memberSize > 0 && m_points->Due(m_out)) {
            m_points->Add(PointAt(piece.bit));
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
        break;
    }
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
        m_readerChanged.wait(lock, [region] {
            return region->search == Region::Search::None || !region->pieces.empty() || region->done;
        });
        if (region->search == Region::Search::None) {
            m_readerChanged.wait(lock, [region] { return region->done; });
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
            region->drained.notify_one();
            lock.unlock();
            Account(m_piece);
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
        WakeAll();
    }
    // From the file's first byte: a member that refers back before its own
    // start gets from ISA-L, before it fails, bytes of what its output
    // buffer held, which only a decoder that came the same way holds too.
    std::unique_ptr<Decompressor> decoder = Decompressor::Make(Compression::Gzip, m_fd);
    if (!decoder) {
        m_final = Decompressor::Status::ReadFailed;
        return;
    }
    decoder->KeepRestartPoints(m_points);
    // What the reader has already comes again first.
    m_rest = std::make_unique<DecodeAhead>(std::move(decoder), m_produced);
}

Decompressor::Status ParallelGunzip::Give(unsigned char* out, size_t count, size_t& got)
{
    got = 0;
    while (got < count && m_final == Decompressor::Status::Ok) {
        if (m_rest) {
            size_t more = 0;
            const Decompressor::Status status =
                out ? m_rest->Decode(out + got, count - got, more) : m_rest->Pass(nullptr, count - got, more);
            if (more == 0) {
                m_final = status;
                break;
            }
            got += more;
            m_produced += static_cast<int64_t>(more);
            continue;
        }
        if (m_taken < m_piece.bytes.size()) {
            const size_t take = std::min(count - got, m_piece.bytes.size() - m_taken);
            if (out)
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
