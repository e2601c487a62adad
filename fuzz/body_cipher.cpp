// The packet body cipher: deciphering any bytes never crashes or writes past its buffer, the
// plain length it reports fits the input, and what is enciphered deciphers back unchanged.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "FuzzCheck.h"
#include "Vocen/Network/VocenDes3.h"

using namespace vocen;

namespace {

constexpr VocenSessionKey kKey = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b',
                                  'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n'};

std::vector<std::uint8_t> roundTrip(std::span<const std::uint8_t> plain) {
    std::vector<std::uint8_t> sealed(plain.size() + 8);
    int n = Des3Encrypt(sealed, plain, kKey);
    FUZZ_CHECK(n > 0 && n % 8 == 0 && static_cast<std::size_t>(n) <= sealed.size());
    sealed.resize(static_cast<std::size_t>(n));
    std::vector<std::uint8_t> opened(sealed.size());
    int m = Des3Decrypt(opened, sealed, kKey);
    FUZZ_CHECK(m >= 0);
    opened.resize(static_cast<std::size_t>(m));
    return opened;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> input(data, size);
    // Exactly the size promised, so a write past it is caught.
    std::vector<std::uint8_t> plain(size);
    int n = Des3Decrypt(plain, input, kKey);
    if (n >= 0) FUZZ_CHECK(static_cast<std::size_t>(n) <= size);
    std::vector<std::uint8_t> again = roundTrip(input);
    FUZZ_CHECK(again.size() == size && std::equal(again.begin(), again.end(), data));
    return 0;
}
