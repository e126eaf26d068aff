// The WebView2 shell in a real Win32 message loop under wine, with the fake
// engine (sahte_webview2_windows.h) behind the loader seam: requests go
// through the real proxy to the sample server, navigation and new windows
// follow the program's rules, scripts and scans reach every window.
//
// Wine here has no display, so the process gets a desktop of its own on
// wine's null display driver (an explorer.exe started for it) before any
// window exists.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>

#include "depo/veritabani.h"
#include "kabuk/sahte_webview2_windows.h"
#include "ortak/gecici_klasor.h"
#include "ortak/muhur_ortami.h"
#include "ortak/ornek_sunucu.h"
#include "seri/seri_okuyucu.h"
#include "temel/calisma.h"
#include "temel/gunluk.h"
#include "temel/klasor.h"
#include "uygulama/pencere.h"
#include "vekil/istemci.h"
#include "vekil/sayfa_kanali.h"
#include "vekil/sema_isleyici.h"
#include "vekil/uygulama.h"

namespace velmora::kabuk::test {
namespace {

// Wine's display driver is chosen per desktop, and a process binds to its
// desktop's driver as soon as its DLLs start. So each test of this file
// runs its body in a child process started on a desktop of its own, whose
// explorer.exe uses the null driver; the parent test waits for it and
// takes its exit code. True in the child: run the body.
bool kendi_masaustunde() {
  if (GetEnvironmentVariableW(L"VELMORA_BOS_EKRAN", nullptr, 0) > 0) return true;
  const auto* bilgi = ::testing::UnitTest::GetInstance()->current_test_info();
  std::wstring ad = L"velmora-test-" + std::to_wstring(GetCurrentProcessId());
  std::wstring komut = L"C:\\windows\\system32\\explorer.exe /desktop=" + ad + L",1600x1000,null";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION explorer{};
  if (!CreateProcessW(nullptr, komut.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &explorer)) {
    ADD_FAILURE() << "explorer.exe başlamadı: " << GetLastError();
    return false;
  }
  HDESK masa = nullptr;
  for (int i = 0; i < 200 && masa == nullptr; ++i) {
    masa = OpenDesktopW(ad.c_str(), 0, FALSE, GENERIC_ALL);
    if (masa == nullptr) Sleep(50);
  }
  if (masa != nullptr) {
    CloseDesktop(masa);
    Sleep(1500);  // its explorer loads the driver and makes the desktop window
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring cocuk = L"\"" + std::wstring(exe) + L"\" --gtest_filter=" +
                         utf16(std::string(bilgi->test_suite_name()) + "." + bilgi->name());
    STARTUPINFOW cs{};
    cs.cb = sizeof cs;
    cs.lpDesktop = ad.data();
    cs.dwFlags = STARTF_USESTDHANDLES;
    cs.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    cs.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    cs.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    SetEnvironmentVariableW(L"VELMORA_BOS_EKRAN", L"1");
    PROCESS_INFORMATION pi{};
    const BOOL basladi = CreateProcessW(nullptr, cocuk.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &cs, &pi);
    SetEnvironmentVariableW(L"VELMORA_BOS_EKRAN", nullptr);
    if (basladi) {
      DWORD kod = 1;
      if (WaitForSingleObject(pi.hProcess, 240000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
      GetExitCodeProcess(pi.hProcess, &kod);
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
      EXPECT_EQ(kod, 0u) << "kendi masaüstündeki süreçte başarısız (çıktısı yukarıda)";
    } else {
      ADD_FAILURE() << "test süreci başlamadı: " << GetLastError();
    }
  } else {
    ADD_FAILURE() << "masaüstü kurulmadı";
  }
  TerminateProcess(explorer.hProcess, 0);
  WaitForSingleObject(explorer.hProcess, 5000);
  CloseHandle(explorer.hProcess);
  CloseHandle(explorer.hThread);
  return false;
}

// Pumps the main thread's messages (nested in the shell's loop, as a modal
// dialog does) until `kosul` holds; false after the time is up.
bool bekle(const std::function<bool()>& kosul, std::chrono::milliseconds sure = std::chrono::seconds(15)) {
  const auto son = std::chrono::steady_clock::now() + sure;
  while (!kosul()) {
    if (std::chrono::steady_clock::now() > son) return false;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(m.wParam));  // the outer loop's
        return kosul();
      }
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

std::string sayfa(const std::string& yol) { return "http://velmora.localhost" + yol; }

// The header lines of a response the engine got, in order, lower case as sent.
std::vector<std::pair<std::string, std::string>> satirlar(const SahteYanit& y) {
  std::vector<std::pair<std::string, std::string>> r;
  const std::string metin = utf8(y.basliklar);
  std::size_t i = 0;
  while (i < metin.size()) {
    const std::size_t son = metin.find("\r\n", i);
    const std::string satir = metin.substr(i, son == std::string::npos ? std::string::npos : son - i);
    const std::size_t ayrac = satir.find(": ");
    if (ayrac != std::string::npos) r.emplace_back(satir.substr(0, ayrac), satir.substr(ayrac + 2));
    if (son == std::string::npos) break;
    i = son + 2;
  }
  return r;
}

std::optional<std::string> baslik(const SahteYanit& y, const std::string& ad) {
  for (const auto& [a, d] : satirlar(y)) {
    if (a == ad) return d;
  }
  return std::nullopt;
}

// The program's proxy (as start-up builds it, on a temp folder) in front of
// the sample server, the WebView2 shell on the fake engine, and what the
// shell hands to the desktop.
class SahteMotorlu : public ::testing::Test {
 protected:
  static void TearDownTestSuite() {
    delete sunucu_;
    sunucu_ = nullptr;
  }

  SahteMotorlu() : muhur_(klasor_.yol()) {}

  // In the child only: the proxy, the sample server and the shell.
  void kur() {
    if (sunucu_ == nullptr) sunucu_ = new velmora::test::OrnekSunucu();
    gunluk_sifirla_test();
    gunluk_yolunu_sabitle(klasor_.yol() / "velmora.log");
    // The shell's cookie file from an earlier run would send its cookies.
    if (auto v = velmora::veri_klasoru()) {
      std::error_code ec;
      std::filesystem::remove(*v / "kabuk" / "cerezler.json", ec);
    }
    motor = std::make_shared<SahteMotor>();
    WebView2Kabuk::Secenekler s;
    s.motor = [m = motor]() -> Sonuc<WebView2Motoru> { return m->motor(); };
    s.mesaj = [this](const std::wstring& m) { mesajlar.push_back(m); };
    s.dis_acici = [this](const std::string& a) { disari.push_back(a); };
    kabuk = std::make_unique<WebView2Kabuk>(std::move(s));

    auto vt = Veritabani::ac(klasor_.yol() / "velmora.db");
    ASSERT_TRUE(vt) << vt.hata().mesaj;
    uyg_ = std::make_shared<Uygulama>();
    uyg_->sunucu = sunucu_->adres();
    uyg_->surum = "0.5.0";
    uyg_->veritabani = std::move(vt).deger();
    uyg_->calisma = Calisma::olustur(2, 2);
    ana_izlek_ = std::this_thread::get_id();
    auto yuva = std::make_shared<UygulamaYuvasi>();
    yuva->koy(uyg_);
    // The proxy's own answers, to compare with what reaches the engine.
    kabuk->sema_kaydet("velmora", [this, gercek = sema_isleyicisi(std::move(yuva))](
                                      SemaIstegi i, Yanitlayici y) {
      gercek(std::move(i), [this, y = std::move(y)](SemaYaniti c) {
        {
          std::lock_guard<std::mutex> k(mu_);
          vekil_yanitlari_.push_back(c);
          vekil_ana_izlekte_.push_back(std::this_thread::get_id() == ana_izlek_);
        }
        y(std::move(c));
      });
    });
  }

  void TearDown() override {
    if (!kabuk) return;
    if (okuyucu) {
      okuyucu->baslat({"", 9600});
      // A scan read meanwhile reaches the shell before it goes.
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    if (uyg_ && uyg_->calisma) uyg_->calisma->durdur();
    kabuk.reset();
    gunluk_sifirla_test();
  }

  // Opens the main window with the program's rules, runs `senaryo` inside
  // the loop once the main web view has navigated, then closes every window
  // as the user would. Returns the loop's exit code.
  int calistir(const std::function<void()>& senaryo) {
    kabuk->baslangic_kaydet([this, &senaryo]() -> Sonuc<void> {
      // As start-up does: requests and their HTTP client on the shell's loop.
      uyg_->istek_dongusu = kabuk->dongu();
      if (!uyg_->istek_dongusu) return hata(Hata::Tur::Kabuk, "kabuğun döngüsü yok");
      HttpAyarlari ayarlar;
      ayarlar.sunucu = sunucu_->adres();
      ayarlar.kullanici_ajani = "VelmoraMasaustu/0.5.0";
      auto ist = HttpIstemci::olustur(uyg_->istek_dongusu, std::move(ayarlar));
      if (!ist) return hata(Hata::Tur::Ag, ist.hata().mesaj);
      uyg_->istemci = std::move(ist).deger();
      if (auto s = ana_pencereyi_ac(*kabuk, "0.5.0"); !s) {
        ADD_FAILURE() << "ana pencere açılmadı: " << s.hata().mesaj;
        return s;
      }
      kabuk->ana_izlekte([this, &senaryo] {
        if (bekle([&] { return !motor->gorunumler.empty() && !ana().gezilen.empty(); })) {
          senaryo();
        } else {
          ADD_FAILURE() << "ana pencerenin görünümü kurulmadı";
        }
        for (const auto& etiket : kabuk->pencere_etiketleri()) {
          PostMessageW(kabuk->pencere_tutamagi(etiket), WM_CLOSE, 0, 0);
        }
      });
      return {};
    });
    return kabuk->calistir();
  }

  SahteGorunum& ana() { return *motor->gorunumler.at(0).get(); }

  // One request of a page, answered: its event with the response.
  Com<SahteKaynakOlayi> iste(SahteGorunum& g, SahteIstekTanimi t) {
    auto o = g.kaynak_iste(std::move(t));
    EXPECT_TRUE(bekle([&] { return o->erteleme && o->bitti(); })) << "yanıt gelmedi";
    return o;
  }

  SemaYaniti son_vekil_yaniti() {
    std::lock_guard<std::mutex> k(mu_);
    return vekil_yanitlari_.empty() ? SemaYaniti{} : vekil_yanitlari_.back();
  }
  // Whether the proxy gave its last answer on the main thread.
  bool son_vekil_yaniti_ana_izlekte() {
    std::lock_guard<std::mutex> k(mu_);
    return !vekil_ana_izlekte_.empty() && vekil_ana_izlekte_.back();
  }

  static velmora::test::OrnekSunucu* sunucu_;
  std::shared_ptr<SahteMotor> motor;
  std::unique_ptr<WebView2Kabuk> kabuk;
  std::shared_ptr<SeriOkuyucu> okuyucu;
  std::vector<std::string> disari;
  std::vector<std::wstring> mesajlar;

 private:
  velmora::test::GeciciKlasor klasor_;
  velmora::test::MuhurOrtami muhur_;
  std::shared_ptr<Uygulama> uyg_;
  std::mutex mu_;
  std::vector<SemaYaniti> vekil_yanitlari_;
  std::vector<bool> vekil_ana_izlekte_;
  std::thread::id ana_izlek_;
};

velmora::test::OrnekSunucu* SahteMotorlu::sunucu_ = nullptr;

// Every byte value, in a pattern.
std::string desen(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + 3) & 255);
  return s;
}

std::string latin1_baytlari(const std::string& utf8_metin) {
  std::string r;
  const std::wstring w = utf16(utf8_metin);
  for (wchar_t c : w) r.push_back(static_cast<char>(c));
  return r;
}

TEST_F(SahteMotorlu, KaynakIstegiVekildenGecerYanitTamUlasir) {
  if (!kendi_masaustunde()) return;
  kur();
  const std::string ikili = desen(70000);  // more than one read of the stream
  struct Durum {
    const char* ad;
    SahteIstekTanimi istek;
    int durum;
    const wchar_t* neden;
    const char* sunucudaki_govde;  // /test/yanki: the body the server saw; nullptr: not asked
  };
  const Durum durumlar[] = {
      {"GET, başlıklar",
       {"GET",
        sayfa("/test/yanit?durum=201&tur=text%2Fplain%3B%20charset%3Dutf-8&h=x-bir:1&h=x-iki:a&"
              "h=x-iki:b&h=cache-control:no-store&govde=%C3%A7ay%20%E2%82%AC"),
        {{"Accept", "text/plain"}},
        std::nullopt},
       201, L"Created", nullptr},
      {"POST, ikili gövde",
       {"POST", sayfa("/test/yanki"), {{"Content-Type", "application/octet-stream"}, {"X-Ozel", "d 1"}},
        ikili},
       200, L"OK", ""},
      {"POST, boş akış",
       {"POST", sayfa("/test/yanki"), {{"Content-Type", "text/plain"}}, std::nullopt},
       200, L"OK", ""},
      {"bulunamadı", {"GET", sayfa("/test/yanit?durum=404&govde=yok"), {}, std::nullopt}, 404,
       L"Not Found", nullptr},
  };
  const int kod = calistir([&] {
              for (const auto& d : durumlar) {
                SCOPED_TRACE(d.ad);
                auto o = iste(ana(), d.istek);
                ASSERT_TRUE(o->yanit) << "yanıt verilmedi";
                const SahteYanit& y = *o->yanit.get();
                const SemaYaniti v = son_vekil_yaniti();
                EXPECT_EQ(y.durum, d.durum);
                EXPECT_EQ(y.neden, d.neden);
                // The proxy's answer, byte for byte, and every header it gave.
                EXPECT_EQ(y.govde, v.govde);
                EXPECT_EQ(o->erteleme->tamamlanma(), 1);
                // Forwarded to the server and answered on the main thread's
                // loop, without a hand-off to another thread.
                EXPECT_TRUE(son_vekil_yaniti_ana_izlekte());
                for (const auto& [ad, deger] : v.basliklar) {
                  if (ad == "set-cookie" || ad == "content-length") continue;
                  const auto gelen = satirlar(y);
                  EXPECT_TRUE(std::count(gelen.begin(), gelen.end(),
                                         std::pair<std::string, std::string>(ad, deger)) > 0)
                      << ad << ": " << deger;
                }
                if (d.sunucudaki_govde != nullptr) {
                  auto j = nlohmann::json::parse(y.govde);
                  EXPECT_EQ(j["yontem"], d.istek.yontem);
                  EXPECT_EQ(latin1_baytlari(j["govde"].get<std::string>()),
                            d.istek.govde.value_or(""));
                  bool ozel = false;
                  for (const auto& b : j["basliklar"]) {
                    if (b[0] == "x-ozel") ozel = b[1] == "d 1";
                  }
                  if (d.istek.govde) {
                    EXPECT_TRUE(ozel) << j["basliklar"].dump();
                  }
                }
              }
              // The first row as the page sees it.
              auto o = iste(ana(), durumlar[0].istek);
              ASSERT_TRUE(o->yanit);
              EXPECT_EQ(o->yanit->govde, "\xC3\xA7" "ay \xE2\x82\xAC");
              EXPECT_EQ(baslik(*o->yanit.get(), "x-bir"), "1");
              EXPECT_EQ(baslik(*o->yanit.get(), "content-type"), "text/plain; charset=utf-8");
              std::vector<std::string> iki;
              for (const auto& [a, d] : satirlar(*o->yanit.get())) {
                if (a == "x-iki") iki.push_back(d);
              }
              EXPECT_FALSE(iki.empty());
  });
  EXPECT_EQ(kod, 0) << "son pencere kapanınca döngü 0 ile biter";
  EXPECT_EQ(motor->hatalar(), std::vector<std::string>{});
}

// The check behind every request test: a deferral completed from a worker,
// or twice, is an error the tests see.
TEST_F(SahteMotorlu, ErtelemeDenetimiYanlisTamamlamayiYakalar) {
  motor = std::make_shared<SahteMotor>();
  auto o = yeni<SahteKaynakOlayi>(motor, SahteIstekTanimi{"GET", sayfa("/x"), {}, std::nullopt});
  Com<ICoreWebView2Deferral> d;
  ASSERT_EQ(o->GetDeferral(d.yaz()), S_OK);
  std::thread([d] { d->Complete(); }).join();
  d->Complete();
  EXPECT_EQ(motor->hatalar(), (std::vector<std::string>{
                                  "kaynak isteği: erteleme ana izlek dışında tamamlandı",
                                  "kaynak isteği: erteleme bir kereden çok tamamlandı"}));
}

TEST_F(SahteMotorlu, YonlendirmelerVeCerezlerPencereTestlerindekiGibi) {
  if (!kendi_masaustunde()) return;
  kur();
  // As in the headless and the window tables: method and body after each
  // kind of redirect, and the final address in the page's form.
  struct Durum {
    int durum;
    const char* yontem;
    const char* son_yontem;
    bool govde_kalir;
  };
  const Durum durumlar[] = {
      {301, "POST", "GET", false}, {302, "POST", "GET", false}, {303, "PUT", "GET", false},
      {307, "POST", "POST", true}, {308, "PUT", "PUT", true},
  };
  const int kod = calistir([&] {
              for (const auto& d : durumlar) {
                SCOPED_TRACE(std::to_string(d.durum) + " " + d.yontem);
                auto o = iste(ana(), {d.yontem,
                                      sayfa("/test/yanit?durum=" + std::to_string(d.durum) +
                                            "&h=location:/test/yanki%3Fs%3D1"),
                                      {{"Content-Type", "text/plain"}},
                                      std::string("govde-1")});
                ASSERT_TRUE(o->yanit);
                EXPECT_EQ(o->yanit->durum, 200);
                EXPECT_EQ(baslik(*o->yanit.get(), "x-velmora-son-adres"), sayfa("/test/yanki?s=1"));
                auto j = nlohmann::json::parse(o->yanit->govde);
                EXPECT_EQ(j["yontem"], d.son_yontem);
                EXPECT_EQ(j["yol"], "/test/yanki?s=1");
                EXPECT_EQ(j["govde"], d.govde_kalir ? "govde-1" : "");
                EXPECT_EQ(o->erteleme->tamamlanma(), 1);
              }
              // The server's cookie stays with the shell: never in the
              // engine's response, sent back with the next request.
              auto giris = iste(ana(), {"GET", sayfa("/test/yanit?h=set-cookie:tema%3Dkoyu%3B%20Path%3D%2F&govde=ok"), {}, std::nullopt});
              ASSERT_TRUE(giris->yanit);
              EXPECT_EQ(baslik(*giris->yanit.get(), "set-cookie"), std::nullopt);
              auto sonra = iste(ana(), {"GET", sayfa("/test/yanki"), {}, std::nullopt});
              ASSERT_TRUE(sonra->yanit);
              auto j = nlohmann::json::parse(sonra->yanit->govde);
              std::string cerez = "<yok>";
              for (const auto& b : j["basliklar"]) {
                if (b[0] == "cookie") cerez = b[1];
              }
              EXPECT_NE(cerez.find("tema=koyu"), std::string::npos) << cerez;
  });
  EXPECT_EQ(kod, 0) << "son pencere kapanınca döngü 0 ile biter";
  EXPECT_EQ(motor->hatalar(), std::vector<std::string>{});
}

TEST_F(SahteMotorlu, GezinmeVeYeniPencereKurallari) {
  if (!kendi_masaustunde()) return;
  kur();
  pencere_sayaci = 1;
  struct Durum {
    const char* adres;
    bool iptal;
    bool disari;
  };
  const Durum durumlar[] = {
      {"http://velmora.localhost/market", false, false},
      {"https://ornek.example/x?y=1", true, true},
      {"mailto:kasa@ornek.example", true, true},
      {"tel:+905550000000", true, true},
      {"file:///C:/windows/win.ini", true, false},
  };
  HWND yeni_hwnd = nullptr;
  const int kod = calistir([&] {
              for (const auto& d : durumlar) {
                SCOPED_TRACE(d.adres);
                disari.clear();
                auto o = ana().gezinme_baslat(d.adres);
                ASSERT_TRUE(bekle([&] { return o->teslim; }));
                EXPECT_EQ(o->iptal, d.iptal ? TRUE : FALSE);
                EXPECT_EQ(disari, d.disari ? std::vector<std::string>{d.adres}
                                           : std::vector<std::string>{});
              }

              // An outside address asked for a new window: handed out, no window.
              disari.clear();
              auto dis = ana().yeni_pencere_iste("https://ornek.example/yardim", {});
              ASSERT_TRUE(bekle([&] { return dis->erteleme && dis->bitti(); }));
              EXPECT_EQ(disari, std::vector<std::string>{"https://ornek.example/yardim"});
              EXPECT_FALSE(dis->yeni);
              EXPECT_EQ(kabuk->pencere_etiketleri().size(), 1u);

              motor->sira.clear();
              auto o = ana().yeni_pencere_iste(sayfa("/market"),
                                               {std::pair<UINT32, UINT32>{40, 60},
                                                std::pair<UINT32, UINT32>{500, 400}});
              ASSERT_TRUE(bekle([&] { return o->erteleme && o->bitti(); }));
              ASSERT_TRUE(o->yeni) << "yeni pencere görünümü verilmedi";
              EXPECT_EQ(o->islendi, TRUE);
              EXPECT_EQ(o->erteleme->tamamlanma(), 1);
              const std::string n = std::to_string(o->yeni->no);
              // Settings and scripts before the engine gets the web view;
              // the scheme's filter after; the page's request, not an address.
              EXPECT_EQ(motor->sira, (std::vector<std::string>{
                                         n + ":put_UserAgent",
                                         n + ":AddScriptToExecuteOnDocumentCreated",
                                         n + ":AddScriptToExecuteOnDocumentCreated",
                                         n + ":put_NewWindow",
                                         n + ":AddWebResourceRequestedFilter"}));
              EXPECT_TRUE(o->yeni->gezilen.empty());
              EXPECT_EQ(kabuk->pencere_etiketleri(),
                        (std::vector<std::string>{"ana", "pencere-1"}));
              yeni_hwnd = kabuk->pencere_tutamagi("pencere-1");
              ASSERT_NE(yeni_hwnd, nullptr);
              EXPECT_EQ(o->yeni->ust, yeni_hwnd);
              RECT ic{}, dis_c{};
              GetClientRect(yeni_hwnd, &ic);
              GetWindowRect(yeni_hwnd, &dis_c);
              const UINT dpi = GetDpiForWindow(yeni_hwnd);
              EXPECT_EQ(ic.right - ic.left, MulDiv(500, static_cast<int>(dpi), 96));
              EXPECT_EQ(ic.bottom - ic.top, MulDiv(400, static_cast<int>(dpi), 96));
              EXPECT_EQ(dis_c.left, MulDiv(40, static_cast<int>(dpi), 96));
              EXPECT_EQ(dis_c.top, MulDiv(60, static_cast<int>(dpi), 96));
              // The web view fills the window.
              ASSERT_TRUE(o->yeni->sinirlar);
              EXPECT_EQ(o->yeni->sinirlar->right - o->yeni->sinirlar->left, ic.right - ic.left);
              EXPECT_TRUE(o->yeni->gorunur);

              // The page closes its window (window.close()): the other stays.
              o->yeni->kapatilmak_istendi();
              EXPECT_TRUE(bekle([&] { return kabuk->pencere_etiketleri().size() == 1; }));
              EXPECT_TRUE(o->yeni->kapandi);
  });
  EXPECT_EQ(kod, 0) << "son pencere kapanınca döngü 0 ile biter";
  EXPECT_TRUE(mesajlar.empty());
  EXPECT_EQ(motor->hatalar(), std::vector<std::string>{});
}

TEST_F(SahteMotorlu, KimlikBetiklerVeBarkodHerPencereye) {
  if (!kendi_masaustunde()) return;
  kur();
  // The reader as start-up wires it, on the fixture's COM9.
  okuyucu = SeriOkuyucu::olustur(
      [k = kabuk.get()](std::string tarama) { k->betik_hepsinde(barkod_betigi(tarama)); });
  const std::string tarama_betigi = barkod_betigi("8690000000019");
  const int kod = calistir([&] {
              auto o = ana().yeni_pencere_iste(sayfa("/kiosk"), {});
              ASSERT_TRUE(bekle([&] { return o->erteleme && o->bitti() && o->yeni; }));
              ASSERT_EQ(motor->gorunumler.size(), 2u);

              std::thread([k = kabuk.get()] {
                k->belge_betigi("window.belgeden = 1;");
                k->betik_hepsinde("window.isciden = 2;");
              }).join();
              okuyucu->baslat({"COM9", 9600});
              for (auto& g : motor->gorunumler) {
                SCOPED_TRACE(g->no);
                EXPECT_EQ(utf8(g->ayarlar->kullanici_ajani), tarayici_kimligi("0.5.0"));
                ASSERT_TRUE(bekle([&] {
                  return std::count(g->calisan_betikler.begin(), g->calisan_betikler.end(),
                                    "window.isciden = 2;") == 1 &&
                         std::any_of(g->belge_betikleri.begin(), g->belge_betikleri.end(),
                                     [](const auto& b) { return b.second == "window.belgeden = 1;"; });
                }));
                // The newest document script replaced the one before; the
                // page script stays.
                EXPECT_EQ(g->belge_betikleri.size(), 2u);
                EXPECT_TRUE(bekle([&] {
                  return std::count(g->calisan_betikler.begin(), g->calisan_betikler.end(),
                                    tarama_betigi) > 0;
                })) << "tarama gelmedi: " << okuyucu->durum().hata.value_or("");
              }
  });
  EXPECT_EQ(kod, 0) << "son pencere kapanınca döngü 0 ile biter";
  EXPECT_EQ(motor->hatalar(), std::vector<std::string>{});
}

}  // namespace
}  // namespace velmora::kabuk::test
