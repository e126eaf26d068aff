/*
 * Lends out prepared statements: al finds an entry by its exact SQL text or prepares one, and the
 * returned guard resets a kept statement and frees its entry when destroyed. kullanimda keeps one
 * entry from serving two uses at once.
 */
#include "depo/deyim_onbellegi.h"

#include <algorithm>

namespace velmora {

KullanimdakiDeyim::KullanimdakiDeyim(KullanimdakiDeyim&& o) noexcept
    : d_(o.d_), kullanimda_(o.kullanimda_), kendi_(std::move(o.kendi_)) {
  // The moved optional holds its Deyim at a new address, so d_ must be aimed at it again.
  if (kendi_) d_ = &*kendi_;
  o.d_ = nullptr;
  o.kullanimda_ = nullptr;
  o.kendi_.reset();
}

KullanimdakiDeyim::~KullanimdakiDeyim() {
  if (kullanimda_ == nullptr) return;  // moved from, or its own statement
  sqlite3_reset(d_->ham());
  sqlite3_clear_bindings(d_->ham());
  *kullanimda_ = false;
}

Sonuc<KullanimdakiDeyim> DeyimOnbellegi::al(sqlite3* db, std::string_view sql) {
  for (auto& k : kayitlar_) {
    if (k->sql != sql) continue;
    // A nested use of the same SQL gets a one-use statement below; stepping the kept one would
    // disturb the outer use.
    if (k->kullanimda) break;
    return KullanimdakiDeyim(k->deyim, k->kullanimda);
  }
  const bool sakla =
      kayitlar_.size() < SINIR && std::none_of(kayitlar_.begin(), kayitlar_.end(),
                                               [&](const auto& k) { return k->sql == sql; });
  DENE_ATA(d, Deyim::hazirla(db, sql, sakla ? SQLITE_PREPARE_PERSISTENT : 0));
  if (!sakla) return KullanimdakiDeyim(std::move(d));
  kayitlar_.push_back(std::make_unique<Kayit>(Kayit{std::string(sql), std::move(d), false}));
  Kayit& k = *kayitlar_.back();
  return KullanimdakiDeyim(k.deyim, k.kullanimda);
}

}  // namespace velmora
