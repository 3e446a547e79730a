// One solver's answer grammar, chosen at build time by FUZZ_SLVR, over a fixed small block.
#include "common.hpp"
#include "driver.hpp"
#include "failure.hpp"
#include "instruction.hpp"
#include "json.hpp"
#include "outpt.hpp"
#include "params.hpp"
#include "user_params.hpp"

namespace {

// The block read for every input: three variables, source stack s(0) s(1), target stack s(2) and
// 5, and one commutative user instruction ADD_0 with gas 3.
const char* const block = R"json({
  "max_progr_len": 3, "max_sk_sz": 3, "vars": ["s(0)", "s(1)", "s(2)"],
  "src_ws": ["s(0)", "s(1)"], "tgt_ws": ["s(2)", 5], "init_progr_len": 3, "current_cost": 12,
  "user_instrs": [{"id": "ADD_0", "opcode": "01", "disasm": "ADD", "inpt_sk": ["s(0)", "s(1)"],
                   "outpt_sk": ["s(2)"], "commutative": true, "gas": 3}]
})json";

// Built on the first call and then shared by every input; startup runs before the block is read,
// and the parameters use the predefined instructions plus the block's own.
const telvo::params::t& fixed_params() {
    static const telvo::params::t p = [] {
        telvo::main::startup();
        const auto up = telvo::user_params::user_params_of_json_exn(telvo::json::parse(block));
        return telvo::params::mk(100, 100, telvo::instruction::predef, up);
    }();
    return p;
}

}  // namespace

// Builds the parameters before any input, so a failure in building them shows up at start and not
// on some input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)fixed_params();
    return 0;
}

// A telvo::error is an expected refusal of the answer text; any other exception escapes and the
// fuzzer reports it as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const telvo::outpt::rslt r = telvo::outpt::parse_slvr_outpt(
            telvo::fuzz::text_of(data, size), telvo::outpt::slvr::FUZZ_SLVR, "b.json", fixed_params());
        (void)telvo::outpt::show_csv(r, false, 0.5);
    } catch (const telvo::error&) {
    }
    return 0;
}
