// The tools library gathers what the operator commands in tools/cmd do, so tests can drive it
// in-process; this unit keeps the library non-empty until the first tool lands.
namespace sn::tools {
int ToolsLibraryMarker() { return 1; }
}  // namespace sn::tools
