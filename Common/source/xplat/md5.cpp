#include "md5.h"

#include <cstdint>

namespace orvex {

md5_t::md5_t()
{
    reset();
}

void md5_t::reset()
{
    md5_init(&context_);
}

void md5_t::update(const void* data, unsigned long size)
{
    if (size > 0)
        md5_update(&context_, size, static_cast<const uint8_t*>(data));
}

md5_digest_t md5_t::final()
{
    static_assert(MD5_DIGEST_SIZE == 16, "an MD5 digest holds 16 bytes");
    md5_digest_t digest;
    // Nettle starts the context afresh once it has handed out the digest.
    md5_digest(&context_, digest.size(), digest.data());
    return digest;
}

md5_digest_t md5(const void* data, unsigned long size)
{
    md5_t context;
    context.update(data, size);
    return context.final();
}

}  // namespace orvex
