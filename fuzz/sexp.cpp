// The s-expression reader of solver models.
#include "common.hpp"
#include "failure.hpp"
#include "outpt.hpp"

// Reads the input as one s-expression and prints it back; a telvo::error is a refusal, anything
// else escapes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const telvo::outpt::sexp e = telvo::outpt::sexp_of_string(telvo::fuzz::text_of(data, size));
        (void)telvo::outpt::string_of_sexp(e);
    } catch (const telvo::error&) {
    }
    return 0;
}
