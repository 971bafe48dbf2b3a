namespace sn::manager {
int ManagerLibraryMarker() { return 1; }
}  // namespace sn::manager
