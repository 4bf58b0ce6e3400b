#pragma once

namespace dspsim {

// How the equalizer's filters treat phase. Both have the same magnitude
// response; linear phase delays every frequency alike (half the filter's
// length), minimum phase delays far less but unevenly.
enum class PhaseMode { linear, minimum };

}  // namespace dspsim
