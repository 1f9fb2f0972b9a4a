// orvex::md5_t: the MD5 message digest of RFC 1321, fed in pieces or over one block of bytes.
// The arithmetic is nettle's; this class gives it the interface the rest of the code uses.
#pragma once

#include <boost/array.hpp>

#include <nettle/md5.h>

namespace orvex {

typedef boost::array<unsigned char, 16> md5_digest_t;

class md5_t {
public:
    md5_t();

    // Back to the initial state, dropping every byte added so far.
    void reset();
    void update(const void* data, unsigned long size);
    // The digest of everything added since the last reset; the context starts afresh.
    md5_digest_t final();

private:
    struct md5_ctx context_;
};

md5_digest_t md5(const void* data, unsigned long size);

}  // namespace orvex
