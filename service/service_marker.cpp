namespace sn::service {
int ServiceLibraryMarker() {
  return 1;
}
}  // namespace sn::service
