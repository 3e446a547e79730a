// The block reader: JSON text, then the strict reading into the block description.
#include "common.hpp"
#include "failure.hpp"
#include "json.hpp"
#include "user_params.hpp"

#include <cstdlib>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace telvo;
    std::optional<json::result<user_params::user_params>> read;
    try {
        read.emplace(user_params::user_params_of_json(json::parse(fuzz::text_of(data, size))));
    } catch (const error&) {
        return 0;
    }
    if (!read->is_ok()) return 0;
    // A block that reads is written back as text, and that text must read again: a refusal
    // or an error on the way is a finding, not an expected failure.
    try {
        const std::string back = json::to_string(user_params::user_params_to_json(read->value()));
        if (!user_params::user_params_of_json(json::parse(back)).is_ok()) std::abort();
    } catch (const error&) {
        std::abort();
    }
    return 0;
}
