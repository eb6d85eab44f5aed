// Deflating and inflating members, and their CRC, with zlib.
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "zip_archive.h"

namespace pptx::detail {

namespace {

constexpr std::size_t CHUNK = 1u << 30;  // zlib counts in 32 bits

// Gives the stream its next piece of `in` once it has used the last.
void feed(z_stream& zs, std::string_view in, std::size_t& fed) {
    if (zs.avail_in != 0 || fed == in.size()) return;
    const std::size_t n = std::min(CHUNK, in.size() - fed);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data() + fed));
    zs.avail_in = static_cast<uInt>(n);
    fed += n;
}

// Setting a stream up costs more than packing a small part, so streams are
// kept for the next part: in a pool, not per thread, as thread-local
// destructors cannot be trusted on every system (MinGW's crash).
template <bool Deflate>
class Streams {
public:
    ~Streams() {
        for (auto& zs : idle_) end(*zs);
    }
    // A stream ready for a new member, handed back when `Lease` goes.
    struct Lease {
        Streams& pool;
        std::unique_ptr<z_stream> zs;
        ~Lease() { pool.give(std::move(zs)); }
    };
    Lease take() {
        std::unique_ptr<z_stream> zs;
        {
            std::lock_guard lock(mu_);
            if (!idle_.empty()) {
                zs = std::move(idle_.back());
                idle_.pop_back();
            }
        }
        int rc = Z_OK;
        if (zs) {
            rc = Deflate ? deflateReset(zs.get()) : inflateReset(zs.get());
        } else {
            zs = std::make_unique<z_stream>();
            rc = Deflate ? deflateInit2(zs.get(), DEFLATE_LEVEL, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY)
                         : inflateInit2(zs.get(), -MAX_WBITS);
        }
        if (rc != Z_OK) throw Error("Not enough memory to pack or unpack the document.");
        // A reset keeps what the last member left of its input: none of it is ours.
        zs->next_in = nullptr;
        zs->avail_in = 0;
        return Lease{*this, std::move(zs)};
    }

private:
    static void end(z_stream& zs) { Deflate ? deflateEnd(&zs) : inflateEnd(&zs); }
    void give(std::unique_ptr<z_stream> zs) {
        std::lock_guard lock(mu_);
        idle_.push_back(std::move(zs));
    }
    std::mutex mu_;
    std::vector<std::unique_ptr<z_stream>> idle_;
};

Streams<true> deflaters;
Streams<false> inflaters;

std::string deflated(std::string_view in) {
    auto lease = deflaters.take();
    z_stream& zs = *lease.zs;
    // Deflate never grows data by more than a few bytes per stored block.
    std::string out(in.size() + in.size() / 1000 + 64, '\0');
    std::size_t fed = 0, made = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        feed(zs, in, fed);
        const std::size_t room = std::min(CHUNK, out.size() - made);
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + made);
        zs.avail_out = static_cast<uInt>(room);
        rc = deflate(&zs, fed == in.size() ? Z_FINISH : Z_NO_FLUSH);
        made += room - zs.avail_out;
    }
    if (rc != Z_STREAM_END) throw Error("Cannot compress a part of the document.");
    out.resize(made);
    out.shrink_to_fit();  // kept with the part until it changes again
    return out;
}

}  // namespace

std::uint32_t crc_of(std::string_view s) {
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::size_t at = 0; at < s.size(); at += CHUNK)
        crc = crc32(crc, reinterpret_cast<const Bytef*>(s.data() + at), static_cast<uInt>(std::min(CHUNK, s.size() - at)));
    return static_cast<std::uint32_t>(crc);
}

Packed pack(std::string_view content, bool store) {
    Packed p;
    p.valid = true;
    p.deflated = !store;
    p.crc = crc_of(content);
    if (!store) p.data = deflated(content);
    return p;
}

bool inflate_exactly(std::string_view in, std::string& out) {
    auto lease = inflaters.take();
    z_stream& zs = *lease.zs;
    std::size_t fed = 0, made = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        feed(zs, in, fed);
        // Once the size is reached, one spare byte shows a stream that runs on.
        char spare;
        const std::size_t room = std::min(CHUNK, out.size() - made);
        zs.next_out = reinterpret_cast<Bytef*>(room ? out.data() + made : &spare);
        zs.avail_out = static_cast<uInt>(room ? room : 1);
        rc = inflate(&zs, Z_NO_FLUSH);
        if (room) made += room - zs.avail_out;
        else if (zs.avail_out == 0) rc = Z_DATA_ERROR;
    }
    return rc == Z_STREAM_END && made == out.size();
}

}  // namespace pptx::detail
