/*
 * Gives test fakes a base class for a set of WebView2 COM interfaces, so that a fake writes just
 * the calls its test exercises. The bodies touch no argument and hold no state: out parameters
 * keep the value the caller gave them, handlers are not invoked, and the result is a failure code,
 * so FAILED() is true. AddRef, Release and QueryInterface from IUnknown are not overridden, which
 * leaves these classes abstract until a fake supplies them. The types mirror the path of real use,
 * from environment to controller to web view, then to settings, events, requests, responses and
 * headers. A fake for one step has to hand out the fake for the next, because no stub here creates
 * another.
 */
#pragma once
// Made by tools/webview2_taslaklari.py from the SDK's WebView2.h: every method
// of these interfaces answers E_NOTIMPL until a fake overrides it.
#include "kabuk/com_windows.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace velmora::kabuk::test {

// Root of the chain: code under test starts here and asks for a controller. A fake also decides
// object lifetime, since Release comes from the fake; the interface has no virtual destructor, so
// deletion has to go through the fake's own type and not through an interface pointer.
class Taslak_ICoreWebView2Environment : public ICoreWebView2Environment {
 public:
  // Creation is asynchronous in WebView2, and the stub returns without calling the handler. Code
  // that waits for the completion callback would wait for good, so it has to check the returned
  // HRESULT. A fake that succeeds must call the handler's Invoke itself, at once or later, with
  // its controller.
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler *handler) override { return E_NOTIMPL; }
  // On success a fake must store a response carrying a reference for the caller, following the COM
  // rule for returned interfaces. Here *response stays as it was, so a caller that ignores the
  // HRESULT uses whatever the pointer held before.
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream *content, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headers, ICoreWebView2WebResourceResponse **response) override { return E_NOTIMPL; }
  // By WebView2 convention the caller releases returned strings with CoTaskMemFree, so an override
  // must allocate with CoTaskMemAlloc. Returning a literal or the buffer of a std::wstring would
  // corrupt the heap when the caller frees it.
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR *versionInfo) override { return E_NOTIMPL; }
  // The token is not written on this failing path. A caller that keeps tokens for later removal
  // should start them at zero and record a registration just when the call succeeds.
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler *eventHandler, EventRegistrationToken *token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken token) override { return E_NOTIMPL; }
};

// Stands for the host side of a web view: placement, visibility, focus and closing. Setters keep
// nothing, so a put followed by the matching get does not give the value back; a fake that needs
// the round trip overrides both and holds the field itself.
class Taslak_ICoreWebView2Controller : public ICoreWebView2Controller {
 public:
  // BOOL is an int, not a C++ bool, so an override must write through a BOOL pointer. With BOOL v
  // = TRUE before the call, v is still TRUE after it, and the HRESULT alone shows that nothing was
  // read.
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL *isVisible) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT *bounds) override { return E_NOTIMPL; }
  // The RECT arrives by value, so an override can keep a copy without caring about the caller's
  // lifetime.
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double *zoomFactor) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler *eventHandler, EventRegistrationToken *token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) override { return E_NOTIMPL; }
  // This does not pass through put_Bounds or put_ZoomFactor. A fake that records layout by
  // overriding those two misses a change made here, so it should override this one as well and
  // update the same fields.
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoomFactor) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler *eventHandler, EventRegistrationToken *token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) override { return E_NOTIMPL; }
  // Gaining and losing focus share one handler interface. One handler object may therefore be
  // registered for both events, and a fake has to keep the two lists apart to raise the right one.
  HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler *eventHandler, EventRegistrationToken *token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler *eventHandler, EventRegistrationToken *token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler *eventHandler, EventRegistrationToken *token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND *parentWindow) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parentWindow) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged(void) override { return E_NOTIMPL; }
  // Being a stub, this ends nothing and drops no references. A test that checks shutdown needs an
  // override that records the call; the object's lifetime still follows AddRef and Release.
  HRESULT STDMETHODCALLTYPE Close(void) override { return E_NOTIMPL; }
  // The link from controller to web view. An override must AddRef the web view it stores in
  // *coreWebView2, because the caller will release it; without that the fake's count drops one too
  // low and it may be destroyed while still in use.
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2 **coreWebView2) override { return E_NOTIMPL; }
};

// The largest of the stubs, covering navigation, scripts, messages and events. To drive code under
// test, a fake usually overrides an add_ method, keeps the handler with a reference of its own,
// and later calls Invoke on it with one of the event argument fakes built on the classes below.
class Taslak_ICoreWebView2 : public ICoreWebView2 {
 public:
  // Yields the base settings interface, while the settings stub below implements
  // ICoreWebView2Settings2. Code that wants the user agent gets there through QueryInterface, so
  // the fake's QueryInterface has to answer for both interface ids.
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings **settings) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR *uri) override { return E_NOTIMPL; }
  // A failed return is the whole effect: no navigation event follows. A fake that accepts the
  // address must raise the starting and completed events itself if the code under test depends on
  // them.
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) override { return E_NOTIMPL; }
  // An override that stores eventHandler must AddRef it and release it on removal, since the
  // caller may drop its own reference straight after this call. Each registration needs a distinct
  // token, or the remove_ method cannot tell two handlers apart.
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler *eventHandler, EventRegistrationToken *token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler *eventHandler, EventRegistrationToken *token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler *eventHandler, EventRegistrationToken *token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler *eventHandler, EventRegistrationToken *token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler *eventHandler, EventRegistrationToken *token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override { return E_NOTIMPL; }
  // Frame navigations use the same handler interface as top-level ones. The compiler will not
  // notice if a fake files a handler under the wrong event, so the choice of list depends on which
  // method was called.
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler *eventHandler, EventRegistrationToken *token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler *eventHandler, EventRegistrationToken *token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler *eventHandler, EventRegistrationToken *token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler *eventHandler, EventRegistrationToken *token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler *eventHandler, EventRegistrationToken *token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) override { return E_NOTIMPL; }
  // The handler is how the caller learns the script's id, which
  // RemoveScriptToExecuteOnDocumentCreated takes. Since it is not called here, no id exists to
  // remove.
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler *handler) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override { return E_NOTIMPL; }
  // Two results are involved: the HRESULT says whether the script was accepted, and the handler
  // delivers its outcome as JSON text. The stub gives a failure for the first and leaves the
  // second silent.
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler *handler) override { return E_NOTIMPL; }
  // Nothing is written to imageStream and its position does not move, so a caller that reads the
  // stream anyway finds what it put there earlier.
  HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT imageFormat, IStream *imageStream, ICoreWebView2CapturePreviewCompletedHandler *handler) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reload(void) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) override { return E_NOTIMPL; }
  // Delivery to the page and from the page are separate in these stubs: the PostWebMessage methods
  // do not reach a handler registered here. A fake that plays the page has to keep this handler
  // and invoke it.
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler *handler, EventRegistrationToken *token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR methodName, LPCWSTR parametersAsJson, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler *handler) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32 *value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL *canGoBack) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL *canGoForward) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoBack(void) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoForward(void) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR eventName, ICoreWebView2DevToolsProtocolEventReceiver **receiver) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stop(void) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler *eventHandler, EventRegistrationToken *token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler *eventHandler, EventRegistrationToken *token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR *title) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT *object) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow(void) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(ICoreWebView2ContainsFullScreenElementChangedEventHandler *eventHandler, EventRegistrationToken *token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL *containsFullScreenElement) override { return E_NOTIMPL; }
  // In WebView2 this event is raised for requests that match a filter, so registering a handler is
  // half of the setup. A fake that imitates this keeps the filters from
  // AddWebResourceRequestedFilter as well and checks them before invoking.
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler *eventHandler, EventRegistrationToken *token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override { return E_NOTIMPL; }
  // The const on these by-value parameters is not part of the function's type. An override in a
  // fake may leave it out and still match; the const would then be missing just inside its body.
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler *eventHandler, EventRegistrationToken *token) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) override { return E_NOTIMPL; }
};

// Covers the base settings and the user agent pair that ICoreWebView2Settings2 adds, since that
// interface derives from ICoreWebView2Settings. Code that applies settings one after another and
// stops at the first failure gets no further than the first setter a fake has not overridden.
class Taslak_ICoreWebView2Settings2 : public ICoreWebView2Settings2 {
 public:
  HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL *isScriptEnabled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL isScriptEnabled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL *isWebMessageEnabled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL isWebMessageEnabled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL *areDefaultScriptDialogsEnabled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL areDefaultScriptDialogsEnabled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL *isStatusBarEnabled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL isStatusBarEnabled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL *areDevToolsEnabled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL areDevToolsEnabled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL *enabled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL *allowed) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL *enabled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL *enabled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL enabled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR *value) override { return E_NOTIMPL; }
  // The string belongs to the caller, so an override that wants to compare it later must copy the
  // text and not keep the pointer.
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override { return E_NOTIMPL; }
};

// The request a fake event hands to code under test. Typically the getters for address, method and
// headers matter, as a resource handler bases its answer on them.
class Taslak_ICoreWebView2WebResourceRequest : public ICoreWebView2WebResourceRequest {
 public:
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR *uri) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR *method) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) override { return E_NOTIMPL; }
  // Returned as a referenced stream, so an override must AddRef a stream it keeps. A stream also
  // has a read position: handing out the same one twice gives the second reader what the first
  // left unread, unless the fake rewinds it.
  HRESULT STDMETHODCALLTYPE get_Content(IStream **content) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Content(IStream *content) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders **headers) override { return E_NOTIMPL; }
};

// Counterpart of the request, and the type CreateWebResourceResponse yields. A fake can store the
// status, headers and content passed to that call and return them here, which lets a test inspect
// the answer the code built.
class Taslak_ICoreWebView2WebResourceResponse : public ICoreWebView2WebResourceResponse {
 public:
  HRESULT STDMETHODCALLTYPE get_Content(IStream **content) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Content(IStream *content) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders **headers) override { return E_NOTIMPL; }
  // With int status = 200 before the call, status is still 200 afterwards although nothing was
  // read. A test that looks at the variable alone would therefore pass wrongly; it has to check
  // the HRESULT too.
  HRESULT STDMETHODCALLTYPE get_StatusCode(int *statusCode) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_StatusCode(int statusCode) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR *reasonPhrase) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reasonPhrase) override { return E_NOTIMPL; }
};

// The request side can replace and remove headers, unlike the response side below, which appends.
// HTTP header names ignore case, so a fake backed by a map should compare them that way.
class Taslak_ICoreWebView2HttpRequestHeaders : public ICoreWebView2HttpRequestHeaders {
 public:
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR *value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator **value) override { return E_NOTIMPL; }
  // The answer is in *value, while the HRESULT says whether the question could be asked. The
  // failure here therefore does not mean that the header is absent.
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL *value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator **value) override { return E_NOTIMPL; }
};

// Appending allows several values under one name, as with Set-Cookie. A fake that stores headers
// in a plain map would lose the earlier ones, so a list of pairs fits better.
class Taslak_ICoreWebView2HttpResponseHeaders : public ICoreWebView2HttpResponseHeaders {
 public:
  HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL *value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR *value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator **value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator **value) override { return E_NOTIMPL; }
};

// Walks headers with a cursor. Callers usually loop while get_HasCurrentHeader gives TRUE, read
// the pair, then call MoveNext, so a fake needs to override these together and keep one shared
// index.
class Taslak_ICoreWebView2HttpHeadersCollectionIterator : public ICoreWebView2HttpHeadersCollectionIterator {
 public:
  // Two separate strings are returned and the caller frees each, so an override must make two
  // allocations.
  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR *name, LPWSTR *value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL *hasCurrent) override { return E_NOTIMPL; }
  // Must advance before it reports: with two headers the first call moves from index 0 to 1 and
  // gives TRUE, the second moves to 2 and gives FALSE. A flag that stays TRUE would keep the
  // caller's loop running.
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL *hasNext) override { return E_NOTIMPL; }
};

// Lets a handler finish its event after Invoke has returned. A fake records Complete so that a
// test can tell when the answer is ready, and can also count calls to catch a second one.
class Taslak_ICoreWebView2Deferral : public ICoreWebView2Deferral {
 public:
  HRESULT STDMETHODCALLTYPE Complete(void) override { return E_NOTIMPL; }
};

// Carries a request to the handler and the response back. The test side reads the result after
// Invoke returns, or after the deferral completes if the handler took one.
class Taslak_ICoreWebView2WebResourceRequestedEventArgs : public ICoreWebView2WebResourceRequestedEventArgs {
 public:
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest **request) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse **response) override { return E_NOTIMPL; }
  // An override that keeps the response must AddRef it, because the handler commonly releases its
  // own reference before returning. Storing the bare pointer would leave the test reading a
  // destroyed object.
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse *response) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral **deferral) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT *context) override { return E_NOTIMPL; }
};

// Passed to handlers of both top-level and frame navigation events. A handler's decision comes
// back through put_Cancel, so a fake stores that flag and the test reads it after Invoke.
class Taslak_ICoreWebView2NavigationStartingEventArgs : public ICoreWebView2NavigationStartingEventArgs {
 public:
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR *uri) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL *isUserInitiated) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL *isRedirected) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders **requestHeaders) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL *cancel) override { return E_NOTIMPL; }
  // Any nonzero BOOL counts as true, so a fake should test for nonzero and not compare with TRUE,
  // which is 1.
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override { return E_NOTIMPL; }
  // The id ties this event to the completed event of the same navigation. A fake raising both
  // should give them the same number, and a different one to the next navigation.
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64 *navigationId) override { return E_NOTIMPL; }
};

// The handler's choice comes back in two parts: a web view to host the new window, and the handled
// flag. A fake needs to record them separately, since a handler can set the flag without supplying
// a window.
class Taslak_ICoreWebView2NewWindowRequestedEventArgs : public ICoreWebView2NewWindowRequestedEventArgs {
 public:
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR *uri) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2 *newWindow) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2 **newWindow) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL *handled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL *isUserInitiated) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral **deferral) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures **value) override { return E_NOTIMPL; }
};

// Describes the size and position asked for by the page. The two Has getters tell whether the
// numbers mean anything, so a fake that gives a width and height should also answer TRUE from
// get_HasSize.
class Taslak_ICoreWebView2WindowFeatures : public ICoreWebView2WindowFeatures {
 public:
  HRESULT STDMETHODCALLTYPE get_HasPosition(BOOL *value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_HasSize(BOOL *value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Left(UINT32 *value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Top(UINT32 *value) override { return E_NOTIMPL; }
  // Height precedes width in this interface and both are UINT32, so swapping them compiles without
  // complaint. A non-square size such as 640 by 480 in a test makes such a swap visible.
  HRESULT STDMETHODCALLTYPE get_Height(UINT32 *value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Width(UINT32 *value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ShouldDisplayMenuBar(BOOL *value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ShouldDisplayStatus(BOOL *value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ShouldDisplayToolbar(BOOL *value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ShouldDisplayScrollBars(BOOL *value) override { return E_NOTIMPL; }
};

}  // namespace velmora::kabuk::test

#pragma GCC diagnostic pop
