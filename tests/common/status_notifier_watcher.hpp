#pragma once
// The D-Bus interface a desktop panel's StatusNotifierWatcher offers, for the tests' own watchers:
// tray icons register with it, and its properties tell them a host shows them.
namespace quillmar::testing {

inline constexpr const char* kStatusNotifierWatcherXml = R"XML(<node>
<interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>)XML";

}  // namespace quillmar::testing
