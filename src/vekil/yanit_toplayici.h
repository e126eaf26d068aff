#pragma once
// An answer as curl hands it over: header lines one by one, the body piece
// by piece, each within its limit. Plain code (no loop, no curl), so the
// parsing of what a server sends can be fuzzed on its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "temel/http_tipleri.h"

namespace velmora {

// Headers of one answer, all lines together; curl's own per-line limit is
// far below this.
inline constexpr std::size_t BASLIK_SINIRI = 1024 * 1024;
// The most a "content-length" reserves of the body ahead; a longer body
// grows as it comes, so a lying header costs no more than this.
inline constexpr std::size_t ON_AYIRMA_SINIRI = 8u * 1024 * 1024;

struct YanitToplayici {
  YanitToplayici(std::size_t sinir, bool bos) : govde_siniri(sinir), govdesiz(bos) {}

  // One line with its line end. False: the headers went over their limit.
  bool baslik_satiri(std::string_view satir);
  // False: the body went over its limit.
  bool govde_parcasi(std::string_view parca);

  const std::size_t govde_siniri;
  const bool govdesiz;  // HEAD: a "content-length" tells of a body that never comes

  std::uint16_t durum = 0;
  std::vector<Baslik> basliklar;  // names lower-cased, order and repeats kept
  std::string govde;
  std::size_t baslik_boyu = 0;
  bool basliklar_tamam = false;  // the final (non-1xx) header block ended

 private:
  void yer_ayir(std::string_view deger);
};

}  // namespace velmora
