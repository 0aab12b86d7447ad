/*
 * Holds the JavaScript that the sign-in windows run, as constant text returned by view, so callers
 * may keep the views. One script suppresses context menus; the other moves an authorization code
 * from a JSON page into a URL, where the navigation handler can see it.
 */
#include "commands/oauth/oauth_scripts.hpp"

namespace quillmar::commands::oauth {

// The listener is registered for the capture phase on the document, so it runs before handlers on
// the elements below, and stopPropagation keeps the event from reaching them.
std::string_view context_menu_block_script() {
    static constexpr std::string_view kScript =
        "(function(){try{document.addEventListener('contextmenu',function(e){e.preventDefault();"
        "e.stopPropagation();},true);}catch(_){}})();";
    return kScript;
}

// An authorizationCode member is preferred over the code inside redirectUrl. Text not starting
// with "{" counts as not ready and is tried again. The first attempt is immediate; the timer then
// gives up after 25 ticks of 120 ms, about 3 seconds.
std::string_view epic_bridge_script() {
    static constexpr std::string_view kScript = R"JS((function () {
  function bodyText() {
    var b = document.body;
    if (b) {
      var t = b.innerText || '';
      if (!t) t = b.textContent || '';
      t = String(t).trim();
      if (t) return t;
    }
    var d = document.documentElement;
    return d && d.textContent ? String(d.textContent).trim() : '';
  }
  function bridge() {
    try {
      var text = bodyText();
      if (!text || text.charAt(0) !== '{') return false;
      var data = JSON.parse(text);
      var redirect = data && typeof data.redirectUrl === 'string' ? data.redirectUrl : '';
      var code = '';
      if (data && typeof data.authorizationCode === 'string' && data.authorizationCode) {
        code = data.authorizationCode;
      } else if (redirect) {
        try { code = new URL(redirect).searchParams.get('code') || ''; } catch (e) { code = ''; }
      }
      if (!code) return false;
      try {
        var here = new URL(window.location.href);
        here.searchParams.set('code', code);
        window.location.replace(here.toString());
        return true;
      } catch (e) {}
      if (redirect) {
        try { window.location.replace(redirect); return true; } catch (e) {}
      }
      try {
        window.location.replace('https://localhost/launcher/authorized?code=' + encodeURIComponent(code));
        return true;
      } catch (e) { return false; }
    } catch (e) { return false; }
  }
  if (bridge()) return;
  var ticks = 0;
  var timer = setInterval(function () {
    ticks += 1;
    if (bridge() || ticks >= 25) clearInterval(timer);
  }, 120);
})();)JS";
    return kScript;
}

}  // namespace quillmar::commands::oauth
