#pragma once
// The outbox on table `kuyruk`: writes that found no server, kept until the
// server takes them or rejects them. Headers, body, session and a rejecting
// answer belong to a person and are stored sealed.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "depo/veritabani.h"
#include "temel/hata.h"
#include "temel/http_tipleri.h"

namespace velmora {

// Bounds over every row, waiting and rejected alike: a full outbox refuses
// new entries and never drops one to make room.
inline constexpr std::int64_t KUYRUK_KAYIT_SINIRI = 1000;
inline constexpr std::int64_t KUYRUK_GOVDE_SINIRI = 32 * 1024 * 1024;
// A rejecting answer is kept up to this many bytes.
inline constexpr std::size_t RED_GOVDE_SINIRI = 4096;

struct KuyrukKaydi {
  std::string kimlik;
  std::int64_t zaman = 0;  // ms since 1970
  std::string yontem;
  std::string yol;                // path and query, as forwarded
  std::vector<Baslik> basliklar;  // as sent, the page's cookies included, no session
  std::string govde;
  std::string oturum;  // the session cookie's value of the moment; empty when signed out
  // The server's base address it was meant for; empty in entries stored
  // before it was kept, which go to the server of the day.
  std::string sunucu;
};

// A waiting entry as read back. `kayit` is empty when its sealed values do
// not open (another user's or a damaged row): it can never be sent.
struct BekleyenKayit {
  std::string kimlik;
  std::optional<KuyrukKaydi> kayit;
};

struct ReddedilenKayit {
  std::string kimlik;
  std::int64_t zaman = 0;
  std::string yontem;
  std::string yol;
  int durum = 0;      // the server's status; 0 when the entry could not be sent at all
  std::string govde;  // the server's answer text, at most RED_GOVDE_SINIRI bytes
};

// Creates the table when missing; start-up runs it after the schema batch.
Sonuc<void> kuyruk_semasi(sqlite3* db);

// Stores `kayit` as the newest waiting entry, committed with
// synchronous=FULL. On any error nothing is stored; the message says why.
Sonuc<void> kuyruga_ekle(Veritabani& vt, const KuyrukKaydi& kayit);

// The oldest waiting entry; nothing when none waits.
Sonuc<std::optional<BekleyenKayit>> en_eski_bekleyen(Veritabani& vt);

// Deletes a waiting entry.
Sonuc<void> bekleyeni_sil(Veritabani& vt, std::string_view kimlik);

// Moves a waiting entry to the rejected list with the server's status and
// answer (cut to RED_GOVDE_SINIRI bytes).
Sonuc<void> reddet(Veritabani& vt, std::string_view kimlik, int durum, std::string_view cevap);

// Entries waiting.
Sonuc<std::int64_t> bekleyen_sayisi(Veritabani& vt);

// The rejected list, oldest first. An answer that cannot be opened reads empty.
Sonuc<std::vector<ReddedilenKayit>> reddedilenler(Veritabani& vt);

// Deletes one rejected entry; false when no rejected entry has that id.
Sonuc<bool> reddedileni_sil(Veritabani& vt, std::string_view kimlik);

// The header list as one byte string and back ("<n>:<name><n>:<value>"
// per header); nothing when the text is not such a list.
std::string basliklari_kodla(const std::vector<Baslik>& basliklar);
std::optional<std::vector<Baslik>> basliklari_coz(std::string_view metin);

}  // namespace velmora
