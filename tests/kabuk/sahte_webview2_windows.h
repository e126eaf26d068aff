/*
 * Stands in for the engine from start-up to page events, so a test can drive the shell without a
 * browser. The functions from motor() lead to SahteOrtam, which makes a SahteGorunum with a
 * SahteDenetleyici in front of it; the view stores the handlers the shell registers and the values
 * it sets. A test then asks a view for an event, lets the main thread's message loop run, and
 * reads the result from the event object or the view. The objects share one SahteMotor, which must
 * be owned by a shared_ptr and whose queue carries the delayed calls. Without a running message
 * loop no completion or event arrives.
 */
#pragma once
// A fake WebView2 engine behind the shell's loader seam, written against the
// SDK's interfaces. Like the real one it answers every asynchronous call and
// raises every event later, on the thread that made the environment (the
// shell's main thread), through a message window of its own. It records what
// the shell does, in order, and checks the rules an engine enforces: a
// deferral is completed once, on the main thread.
#include <windows.h>
#include <shlwapi.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kabuk/webview2_kabuk_windows.h"
#include "kabuk/webview2_taslaklari_windows.h"
#include "temel/utf16_windows.h"

namespace velmora::kabuk::test {

// A fake: `Taslak` answers the interface's methods, `Arayuz...` are the
// interfaces QueryInterface gives out.
template <class Taslak, class... Arayuz>
using Sahte = ComNesnesiTabanli<Taslak, Arayuz...>;

// Takes over the reference a new object is born with. Pointers that come from elsewhere go through
// paylas instead, because their owner keeps its own reference.
template <class T, class... A>
Com<T> yeni(A&&... a) {
  return Com<T>::sahiplen(new T(std::forward<A>(a)...));
}

// COM hands strings out in task memory, which the receiver frees with CoTaskMemFree, so a pointer
// into the wstring would not do. The terminator is copied too: L"ab" has size 2 and takes 3
// characters, 6 bytes.
inline LPWSTR gorev_metni(const std::wstring& s) {
  auto* p = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
  std::copy(s.c_str(), s.c_str() + s.size() + 1, p);
  return p;
}

class SahteGorunum;

// The engine's state: created on the main thread, used there, except for
// the error list, which a completion from a wrong thread also writes.
class SahteMotor : public std::enable_shared_from_this<SahteMotor> {
 public:
  // The thread that constructs the engine counts as the main thread from here on. Windows delivers
  // a window's messages on the thread that created it, so the callbacks run there too.
  SahteMotor() : ana_izlek_(GetCurrentThreadId()) {
    WNDCLASSEXW s{};
    s.cbSize = sizeof s;
    s.lpfnWndProc = &SahteMotor::yordam;
    s.hInstance = GetModuleHandleW(nullptr);
    s.lpszClassName = L"VelmoraSahteMotor";
    RegisterClassExW(&s);  // fails harmlessly when a former test registered it
    // A message-only window is never shown; it serves as an address for posted messages.
    pencere_ = CreateWindowExW(0, s.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               s.hInstance, nullptr);
  }
  // Win32 lets a window be destroyed only by the thread that created it.
  ~SahteMotor() { DestroyWindow(pencere_); }
  SahteMotor(const SahteMotor&) = delete;
  SahteMotor& operator=(const SahteMotor&) = delete;

  // The seam: an installed runtime whose environment comes up later.
  WebView2Motoru motor();

  // Later, on the main thread (any thread may ask).
  void sonra(std::function<void()> is) {
    // A message carries just a pointer-sized value, so the callback travels in a heap box. A
    // successful post passes ownership to yordam, which frees it; after a failed post the box is
    // deleted here and the callback never runs.
    auto* kutu = new std::function<void()>(std::move(is));
    if (!PostMessageW(pencere_, WM_APP + 7, 0, reinterpret_cast<LPARAM>(kutu))) delete kutu;
  }

  DWORD ana_izlek() const { return ana_izlek_; }
  // What the shell did, in order: "<görünüm no>:<çağrı>".
  std::vector<std::string> sira;
  // In order of creation, so the view numbered 1 is at index 0. A view is listed as soon as its
  // controller is requested, before the shell hears of it.
  std::vector<Com<SahteGorunum>> gorunumler;
  void hata(std::string h) {
    std::lock_guard<std::mutex> k(mu_);
    hatalar_.push_back(std::move(h));
  }
  // Returns a copy made under the lock, so the caller can walk it while another thread adds an
  // error.
  std::vector<std::string> hatalar() {
    std::lock_guard<std::mutex> k(mu_);
    return hatalar_;
  }

 private:
  // Runs when the main thread dispatches messages. The unique_ptr owns the box before the call, so
  // it is freed even if the callback throws.
  static LRESULT CALLBACK yordam(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_APP + 7) {
      std::unique_ptr<std::function<void()>> is(reinterpret_cast<std::function<void()>*>(l));
      (*is)();
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  }

  DWORD ana_izlek_;
  HWND pencere_ = nullptr;
  std::mutex mu_;
  std::vector<std::string> hatalar_;
};

// A deferral: completed once, on the main thread; anything else is an error
// the test reports.
class SahteErteleme final : public Sahte<Taslak_ICoreWebView2Deferral, ICoreWebView2Deferral> {
 public:
  SahteErteleme(std::shared_ptr<SahteMotor> m, std::string ad) : m_(std::move(m)), ad_(std::move(ad)) {}
  // A broken rule is recorded and the call still succeeds, so the shell carries on and the test
  // finds the error in hatalar(). The first call raises the count to 1 and passes; a second makes
  // it 2 and is reported.
  HRESULT STDMETHODCALLTYPE Complete() override {
    if (GetCurrentThreadId() != m_->ana_izlek()) m_->hata(ad_ + ": erteleme ana izlek dışında tamamlandı");
    if (++tamamlanma_ > 1) m_->hata(ad_ + ": erteleme bir kereden çok tamamlandı");
    return S_OK;
  }
  int tamamlanma() const { return tamamlanma_; }

 private:
  std::shared_ptr<SahteMotor> m_;
  std::string ad_;
  // Atomic because a completion on the wrong thread may coincide with a read on the main one.
  std::atomic<int> tamamlanma_{0};
};

// Walks its own copy of the headers and starts on the first one. With two headers, MoveNext
// answers TRUE and then FALSE, after which GetCurrentHeader fails.
class SahteYineleyici final : public Sahte<Taslak_ICoreWebView2HttpHeadersCollectionIterator,
                                           ICoreWebView2HttpHeadersCollectionIterator> {
 public:
  explicit SahteYineleyici(std::vector<std::pair<std::wstring, std::wstring>> b) : b_(std::move(b)) {}
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* var) override {
    *var = i_ < b_.size();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* ad, LPWSTR* deger) override {
    if (i_ >= b_.size()) return E_INVALIDARG;
    *ad = gorev_metni(b_[i_].first);
    *deger = gorev_metni(b_[i_].second);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* var) override {
    // The index stops at the size, so further calls past the end keep answering FALSE.
    if (i_ < b_.size()) ++i_;
    *var = i_ < b_.size();
    return S_OK;
  }

 private:
  std::vector<std::pair<std::wstring, std::wstring>> b_;
  std::size_t i_ = 0;
};

class SahteIstekBasliklari final
    : public Sahte<Taslak_ICoreWebView2HttpRequestHeaders, ICoreWebView2HttpRequestHeaders> {
 public:
  explicit SahteIstekBasliklari(std::vector<std::pair<std::wstring, std::wstring>> b) : b_(std::move(b)) {}
  // A new iterator on each call, so a second walk starts again at the first header. The caller
  // owns the returned reference.
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** it) override {
    *it = new SahteYineleyici(b_);
    return S_OK;
  }

 private:
  std::vector<std::pair<std::wstring, std::wstring>> b_;
};

// A request of a page; `govde` empty with `akis_yok` gives a null stream, as
// the engine does for a GET.
struct SahteIstekTanimi {
  std::string yontem = "GET";
  std::string adres;  // the page's form: http://velmora.localhost/...
  std::vector<std::pair<std::string, std::string>> basliklar;
  // An empty string differs from nothing: it asks for a stream of length zero, while nothing gives
  // a null pointer.
  std::optional<std::string> govde;  // nothing: a null content stream
};

class SahteIstek final
    : public Sahte<Taslak_ICoreWebView2WebResourceRequest, ICoreWebView2WebResourceRequest> {
 public:
  explicit SahteIstek(SahteIstekTanimi t) : t_(std::move(t)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* s) override {
    *s = gorev_metni(utf16(t_.adres));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* s) override {
    *s = gorev_metni(utf16(t_.yontem));
    return S_OK;
  }
  // SHCreateMemStream copies the bytes, so each call gives an independent stream that starts at
  // the beginning and can outlive the request.
  HRESULT STDMETHODCALLTYPE get_Content(IStream** a) override {
    *a = t_.govde ? SHCreateMemStream(reinterpret_cast<const BYTE*>(t_.govde->data()),
                                      static_cast<UINT>(t_.govde->size()))
                  : nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** b) override {
    std::vector<std::pair<std::wstring, std::wstring>> w;
    for (const auto& [ad, d] : t_.basliklar) w.emplace_back(utf16(ad), utf16(d));
    *b = new SahteIstekBasliklari(std::move(w));
    return S_OK;
  }

 private:
  SahteIstekTanimi t_;
};

// The response the shell built, as the engine received it.
class SahteYanit final
    : public Sahte<Taslak_ICoreWebView2WebResourceResponse, ICoreWebView2WebResourceResponse> {
 public:
  SahteYanit(IStream* akis, int d, std::wstring n, std::wstring b)
      : durum(d), neden(std::move(n)), basliklar(std::move(b)) {
    // The engine reads the stream from its start to its end.
    if (akis == nullptr) return;
    // The shell may hand over a stream whose position is at its end after writing, and reading
    // from there would give an empty body. The position is therefore set back to the start first.
    LARGE_INTEGER bas{};
    akis->Seek(bas, STREAM_SEEK_SET, nullptr);
    char t[4096];
    // Ends on a failed read or one that gives no bytes. A body of 5000 bytes arrives as 4096, then
    // 904, then 0. Appending by count keeps zero bytes in the body.
    for (ULONG okunan = 0; SUCCEEDED(akis->Read(t, sizeof t, &okunan)) && okunan > 0;) {
      govde.append(t, okunan);
    }
  }
  const int durum;
  const std::wstring neden;
  const std::wstring basliklar;  // "ad: değer\r\n" lines
  std::string govde;
};

class SahteKaynakOlayi final : public Sahte<Taslak_ICoreWebView2WebResourceRequestedEventArgs,
                                            ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  SahteKaynakOlayi(std::shared_ptr<SahteMotor> m, SahteIstekTanimi t)
      : istek_(yeni<SahteIstek>(std::move(t))), m_(std::move(m)) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** r) override {
    // A COM out parameter passes a reference the caller will release, so one is added here for it;
    // the event keeps its own.
    istek_->AddRef();
    *r = istek_.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* y) override {
    if (GetCurrentThreadId() != m_->ana_izlek()) m_->hata("yanıt ana izlek dışında verildi");
    // The cast holds only for responses made by SahteOrtam::CreateWebResourceResponse. The
    // response is kept so the test can read it after the shell has released its own reference.
    yanit = Com<SahteYanit>::paylas(static_cast<SahteYanit*>(y));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** d) override {
    // Made on first request and then handed out again, so completions through repeated GetDeferral
    // calls add up in one count. While it stays null, the handler has answered without a deferral.
    if (!erteleme) erteleme = yeni<SahteErteleme>(m_, "kaynak isteği");
    erteleme->AddRef();
    *d = erteleme.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* c) override {
    *c = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
    return S_OK;
  }
  // Done: the event returned without a deferral, or its deferral completed.
  bool bitti() const { return !erteleme || erteleme->tamamlanma() > 0; }

  Com<SahteYanit> yanit;
  Com<SahteErteleme> erteleme;

 private:
  Com<SahteIstek> istek_;
  std::shared_ptr<SahteMotor> m_;
};

class SahteGezinmeOlayi final : public Sahte<Taslak_ICoreWebView2NavigationStartingEventArgs,
                                             ICoreWebView2NavigationStartingEventArgs> {
 public:
  explicit SahteGezinmeOlayi(std::string adres) : adres_(std::move(adres)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* s) override {
    *s = gorev_metni(utf16(adres_));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* b) override {
    *b = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* b) override {
    *b = iptal;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL b) override {
    iptal = b;
    return S_OK;
  }
  BOOL iptal = FALSE;
  // Needed because iptal is FALSE both before the handlers run and after they allow the
  // navigation. A test waits for this flag before it reads iptal.
  bool teslim = false;  // the handlers have run

 private:
  std::string adres_;
};

// The two pairs are independent, so a page can ask for a size without a position or the other way
// round.
struct SahteOzellikTanimi {
  std::optional<std::pair<UINT32, UINT32>> konum, boyut;  // left/top, width/height
};

class SahteOzellikler final
    : public Sahte<Taslak_ICoreWebView2WindowFeatures, ICoreWebView2WindowFeatures> {
 public:
  explicit SahteOzellikler(SahteOzellikTanimi t) : t_(t) {}
  HRESULT STDMETHODCALLTYPE get_HasPosition(BOOL* b) override {
    *b = t_.konum.has_value();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HasSize(BOOL* b) override {
    *b = t_.boyut.has_value();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Left(UINT32* v) override { return ver(t_.konum, true, v); }
  HRESULT STDMETHODCALLTYPE get_Top(UINT32* v) override { return ver(t_.konum, false, v); }
  HRESULT STDMETHODCALLTYPE get_Width(UINT32* v) override { return ver(t_.boyut, true, v); }
  HRESULT STDMETHODCALLTYPE get_Height(UINT32* v) override { return ver(t_.boyut, false, v); }

 private:
  // Serves the four getters: ilk picks the first or second half of the pair. A size of {640, 480}
  // gives width 640 and height 480. A missing pair gives 0 with S_OK, so a caller tells it from a
  // real 0 through get_HasPosition or get_HasSize.
  static HRESULT ver(const std::optional<std::pair<UINT32, UINT32>>& c, bool ilk, UINT32* v) {
    *v = c ? (ilk ? c->first : c->second) : 0;
    return S_OK;
  }
  SahteOzellikTanimi t_;
};

class SahteYeniPencereOlayi;

// The controller and its web view in one object, as far as the shell can
// tell: two interfaces, one identity each.
class SahteDenetleyici;

// Lists both settings interfaces because get_Settings returns the older one, while the user agent
// belongs to ICoreWebView2Settings2, which the shell has to query for.
class SahteAyarlar final
    : public Sahte<Taslak_ICoreWebView2Settings2, ICoreWebView2Settings, ICoreWebView2Settings2> {
 public:
  SahteAyarlar(std::shared_ptr<SahteMotor> m, int no) : m_(std::move(m)), no_(no) {}
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR ua) override {
    // A wstring cannot be built from a null pointer, so null is stored as empty text.
    kullanici_ajani = ua != nullptr ? ua : L"";
    // Recorded in the shared order so a test can tell whether the user agent was set before a
    // Navigate of the same view.
    m_->sira.push_back(std::to_string(no_) + ":put_UserAgent");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* ua) override {
    *ua = gorev_metni(kullanici_ajani);
    return S_OK;
  }
  std::wstring kullanici_ajani;

 private:
  std::shared_ptr<SahteMotor> m_;
  int no_;
};

// Records scripts, filters and addresses without running or loading anything. Pages exist only as
// the events a test asks for, which go to the handlers in order of registration.
class SahteGorunum final : public Sahte<Taslak_ICoreWebView2, ICoreWebView2> {
 public:
  SahteGorunum(std::shared_ptr<SahteMotor> m, HWND u, int n)
      : ust(u), no(n), ayarlar(yeni<SahteAyarlar>(m, n)), m_(std::move(m)) {}

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** a) override {
    ayarlar->AddRef();
    *a = ayarlar.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR adres) override {
    gezilen.push_back(utf8(adres));
    kaydet("Navigate");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR betik, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* h) override {
    // The counter rises before use, so the first id is betik-1. Removing a script does not lower
    // it, so an id is not given twice within a view.
    const std::wstring kimlik = L"betik-" + std::to_wstring(++sayac_);
    belge_betikleri.emplace_back(kimlik, utf8(betik));
    kaydet("AddScriptToExecuteOnDocumentCreated");
    // The script is already listed at this point; only the news of its id comes later.
    tamamla(h, kimlik);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR kimlik) override {
    // An unknown id removes nothing and still counts as success.
    std::erase_if(belge_betikleri, [&](const auto& b) { return b.first == kimlik; });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR betik,
                                          ICoreWebView2ExecuteScriptCompletedHandler* h) override {
    if (GetCurrentThreadId() != m_->ana_izlek()) m_->hata("betik ana izlek dışında çalıştırıldı");
    calisan_betikler.push_back(utf8(betik));
    // The script is not run; the answer is the JSON text for no value.
    tamamla(h, L"null");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
      LPCWSTR suzgec, COREWEBVIEW2_WEB_RESOURCE_CONTEXT baglam) override {
    // Filters are only noted down. kaynak_iste calls the handlers whatever the address, so whether
    // a filter covers it is for the test to check here.
    suzgecler.emplace_back(utf8(suzgec), baglam);
    kaydet("AddWebResourceRequestedFilter");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* h,
                                                     EventRegistrationToken* j) override {
    return ekle(kaynak_, h, j);
  }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                   EventRegistrationToken* j) override {
    return ekle(gezinme_, h, j);
  }
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*,
                                                    EventRegistrationToken* j) override {
    // The handler is dropped, so this event is never raised; the token is 0, unlike those from
    // ekle, which start at 1.
    j->value = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h,
                                                   EventRegistrationToken* j) override {
    return ekle(yeni_pencere_, h, j);
  }
  HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* h,
                                                     EventRegistrationToken* j) override {
    return ekle(kapat_, h, j);
  }

  // Events as the engine raises them: on the main thread, later. Each
  // returns the event's arguments for the test to inspect.
  Com<SahteKaynakOlayi> kaynak_iste(SahteIstekTanimi t) {
    auto o = yeni<SahteKaynakOlayi>(m_, std::move(t));
    // The queued callback holds its own references to the view and the event, so both last until
    // it runs, even if the shell or the test lets go first.
    Com<SahteGorunum> ben = Com<SahteGorunum>::paylas(this);
    m_->sonra([ben, o] {
      for (auto& h : ben->kaynak_) h->Invoke(ben.get(), o.get());
    });
    return o;
  }
  Com<SahteGezinmeOlayi> gezinme_baslat(std::string adres) {
    auto o = yeni<SahteGezinmeOlayi>(std::move(adres));
    Com<SahteGorunum> ben = Com<SahteGorunum>::paylas(this);
    m_->sonra([ben, o] {
      for (auto& h : ben->gezinme_) h->Invoke(ben.get(), o.get());
      // Set after the last handler has returned, so iptal has its final value for handlers that
      // decide at once.
      o->teslim = true;
    });
    return o;
  }
  Com<SahteYeniPencereOlayi> yeni_pencere_iste(std::string adres, SahteOzellikTanimi ozellik);
  void kapatilmak_istendi() {
    Com<SahteGorunum> ben = Com<SahteGorunum>::paylas(this);
    m_->sonra([ben] {
      // The handlers get a null arguments pointer, so they can rely on the sender alone.
      for (auto& h : ben->kapat_) h->Invoke(ben.get(), nullptr);
    });
  }
  void kaydet(const std::string& cagri) { m_->sira.push_back(std::to_string(no) + ":" + cagri); }

  const HWND ust;
  const int no;
  Com<SahteAyarlar> ayarlar;
  std::vector<std::pair<std::wstring, std::string>> belge_betikleri;  // id, text
  std::vector<std::string> calisan_betikler;
  std::vector<std::pair<std::string, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> suzgecler;
  std::vector<std::string> gezilen;
  // Empty until the shell first calls put_Bounds, which tells bounds never set from an empty
  // rectangle. This field and the two flags below it are written through SahteDenetleyici.
  std::optional<RECT> sinirlar;
  bool gorunur = false;
  bool kapandi = false;

 private:
  template <class H>
  HRESULT ekle(std::vector<Com<H>>& liste, H* h, EventRegistrationToken* j) {
    // The list keeps a reference, because the shell may release the handler right after
    // registering it. The token is the new length: the first handler of an event gets 1, the
    // second 2.
    liste.push_back(Com<H>::paylas(h));
    j->value = static_cast<INT64>(liste.size());
    return S_OK;
  }
  template <class H>
  void tamamla(H* h, std::wstring deger) {
    // Handler and text are both held by the callback, since the caller's pointers need not last
    // until the queue gets to it.
    auto tutulan = Com<H>::paylas(h);
    m_->sonra([tutulan, deger] { tutulan->Invoke(S_OK, deger.c_str()); });
  }

  std::shared_ptr<SahteMotor> m_;
  int sayac_ = 0;
  std::vector<Com<ICoreWebView2WebResourceRequestedEventHandler>> kaynak_;
  std::vector<Com<ICoreWebView2NavigationStartingEventHandler>> gezinme_;
  std::vector<Com<ICoreWebView2NewWindowRequestedEventHandler>> yeni_pencere_;
  std::vector<Com<ICoreWebView2WindowCloseRequestedEventHandler>> kapat_;
};

class SahteYeniPencereOlayi final : public Sahte<Taslak_ICoreWebView2NewWindowRequestedEventArgs,
                                                 ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  SahteYeniPencereOlayi(std::shared_ptr<SahteMotor> m, std::string adres, SahteOzellikTanimi o)
      : adres_(std::move(adres)), ozellik_(o), m_(std::move(m)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* s) override {
    *s = gorev_metni(utf16(adres_));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* g) override {
    // The cast requires a view made by this engine. Keeping it lets a test compare the window the
    // shell supplied with the entries in gorunumler.
    yeni = Com<SahteGorunum>::paylas(static_cast<SahteGorunum*>(g));
    // The number is that of the new view, not of the one that opened it. An entry such as
    // 2:put_NewWindow thus shows which setup calls of view 2 came before the hand-over.
    m_->sira.push_back(std::to_string(yeni->no) + ":put_NewWindow");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL b) override {
    islendi = b;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* b) override {
    *b = islendi;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* b) override {
    *b = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** d) override {
    // The namespace is spelled out because the member yeni hides the function template of that
    // name inside this class.
    if (!erteleme) erteleme = test::yeni<SahteErteleme>(m_, "yeni pencere");
    erteleme->AddRef();
    *d = erteleme.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures** f) override {
    *f = new SahteOzellikler(ozellik_);
    return S_OK;
  }
  bool bitti() const { return !erteleme || erteleme->tamamlanma() > 0; }

  Com<SahteGorunum> yeni;
  BOOL islendi = FALSE;
  Com<SahteErteleme> erteleme;

 private:
  std::string adres_;
  SahteOzellikTanimi ozellik_;
  std::shared_ptr<SahteMotor> m_;
};

// Defined outside the class because it creates a SahteYeniPencereOlayi, which is only declared
// where SahteGorunum is defined.
inline Com<SahteYeniPencereOlayi> SahteGorunum::yeni_pencere_iste(std::string adres,
                                                                 SahteOzellikTanimi ozellik) {
  auto o = yeni<SahteYeniPencereOlayi>(m_, std::move(adres), ozellik);
  Com<SahteGorunum> ben = Com<SahteGorunum>::paylas(this);
  m_->sonra([ben, o] {
    for (auto& h : ben->yeni_pencere_) h->Invoke(ben.get(), o.get());
  });
  return o;
}

// Keeps no state of its own: what the shell sets goes into the view, where a test can still read
// it after the controller is gone.
class SahteDenetleyici final
    : public Sahte<Taslak_ICoreWebView2Controller, ICoreWebView2Controller> {
 public:
  explicit SahteDenetleyici(Com<SahteGorunum> g) : g_(std::move(g)) {}
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** g) override {
    g_->AddRef();
    *g = g_.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override {
    g_->sinirlar = r;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* r) override {
    *r = g_->sinirlar.value_or(RECT{});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL b) override {
    g_->gorunur = b;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    // Only marks the view. Events can still be raised on it afterwards, and its records stay
    // readable.
    g_->kapandi = true;
    return S_OK;
  }

 private:
  Com<SahteGorunum> g_;
};

class SahteOrtam final : public Sahte<Taslak_ICoreWebView2Environment, ICoreWebView2Environment> {
 public:
  explicit SahteOrtam(std::shared_ptr<SahteMotor> m) : m_(std::move(m)) {}
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND ust, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* h) override {
    // Numbered from the list length before the view is added: an empty list gives 1, a list of one
    // gives 2. These are the numbers that open the entries in sira.
    auto g = yeni<SahteGorunum>(m_, ust, static_cast<int>(m_->gorunumler.size()) + 1);
    m_->gorunumler.push_back(g);
    auto d = yeni<SahteDenetleyici>(g);
    auto tutulan = Com<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::paylas(h);
    // The callback holds the controller until the handler has run. After that it lives on only if
    // the shell took a reference during Invoke.
    m_->sonra([tutulan, d] { tutulan->Invoke(S_OK, d.get()); });
    return S_OK;
  }
  // The stream is read to its end inside this call, so later changes to it do not reach the
  // response. A null reason or header text becomes empty.
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* akis, int durum, LPCWSTR neden,
                                                      LPCWSTR basliklar,
                                                      ICoreWebView2WebResourceResponse** y) override {
    *y = new SahteYanit(akis, durum, neden != nullptr ? neden : L"",
                        basliklar != nullptr ? basliklar : L"");
    return S_OK;
  }

 private:
  std::shared_ptr<SahteMotor> m_;
};

inline WebView2Motoru SahteMotor::motor() {
  WebView2Motoru r;
  r.surum_al = [](LPWSTR* s) {
    *s = gorev_metni(L"130.0.2849.80");
    return S_OK;
  };
  // A weak reference, so the returned functions do not keep the engine alive. It is empty when no
  // shared_ptr owns the engine, and creating an environment then fails.
  std::weak_ptr<SahteMotor> zayif = weak_from_this();
  r.ortam_olustur = [zayif](PCWSTR, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* h) {
    auto m = zayif.lock();
    // Once the engine is gone the request fails at once and the completion handler is not called.
    if (!m) return E_FAIL;
    auto tutulan = Com<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::paylas(h);
    auto ortam = yeni<SahteOrtam>(m);
    // Posted, not called directly, so ortam_olustur returns to the shell before its handler runs.
    // The environment is held by the callback until then.
    m->sonra([tutulan, ortam] { tutulan->Invoke(S_OK, ortam.get()); });
    return S_OK;
  };
  return r;
}

}  // namespace velmora::kabuk::test
