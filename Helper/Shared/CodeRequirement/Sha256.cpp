/*
 * Computes SHA-256 incrementally: update feeds input through a 64-byte staging block into
 * compress, which mixes each full block into the eight-word state, and finish passes the padding
 * and length through update before reading the state out.
 */
#include "Helper/Shared/CodeRequirement/Sha256.h"

#include <bit>
#include <cstring>

namespace orvalis {

namespace {

constexpr std::uint32_t roundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

} // namespace

void Sha256::compress(const std::uint8_t* block)
{
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        // Each of the 16 schedule words is four block bytes read big-endian, whatever the host's
        // byte order.
        w[i] = (std::uint32_t(block[4 * i]) << 24) | (std::uint32_t(block[4 * i + 1]) << 16) |
               (std::uint32_t(block[4 * i + 2]) << 8) | std::uint32_t(block[4 * i + 3]);
    }
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        // Words 16 to 63 each derive from four earlier words, so the schedule must be filled in
        // index order.
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // The rounds work on copies; the state changes only when the results are added back at the
    // end.
    auto [a, b, c, d, e, f, g, h] = state_;
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
        const std::uint32_t choose = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + s1 + choose + roundConstants[i] + w[i];
        const std::uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = s0 + majority;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
    state_[5] += f;
    state_[6] += g;
    state_[7] += h;
}

void Sha256::update(std::span<const std::uint8_t> bytes)
{
    totalBytes_ += bytes.size();
    std::size_t offset = 0;
    // Bytes left over from an earlier call are topped up first; if the block is still short, all
    // the input has been staged and nothing is left to do.
    if (blockUsed_ > 0) {
        const std::size_t take = std::min(bytes.size(), block_.size() - blockUsed_);
        std::memcpy(block_.data() + blockUsed_, bytes.data(), take);
        blockUsed_ += take;
        offset = take;
        if (blockUsed_ < block_.size()) return;
        compress(block_.data());
        blockUsed_ = 0;
    }
    // Whole blocks are compressed straight from the caller's bytes without copying; only a tail
    // under 64 bytes is staged.
    for (; offset + 64 <= bytes.size(); offset += 64) compress(bytes.data() + offset);
    if (offset < bytes.size()) {
        std::memcpy(block_.data(), bytes.data() + offset, bytes.size() - offset);
        blockUsed_ = bytes.size() - offset;
    }
}

Sha256::Digest Sha256::finish()
{
    const std::uint64_t bitLength = totalBytes_ * 8;
    std::uint8_t padding[72] = {0x80};
    // Pad to 56 mod 64, then the message length in bits, big-endian.
    const std::size_t padLength = (blockUsed_ < 56 ? 56 : 120) - blockUsed_;
    for (int i = 0; i < 8; ++i) padding[padLength + i] = std::uint8_t(bitLength >> (56 - 8 * i));
    const std::uint64_t keepTotal = totalBytes_;
    update(std::span(padding, padLength + 8));
    // update counted the padding too; the count is set back so it holds only the message's length.
    totalBytes_ = keepTotal;

    Digest digest;
    // The digest is each state word written big-endian, word 0 first.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = std::uint8_t(state_[i] >> (24 - 8 * j));
    return digest;
}

Sha256::Digest Sha256::of(std::span<const std::uint8_t> bytes)
{
    Sha256 hash;
    hash.update(bytes);
    return hash.finish();
}

} // namespace orvalis
