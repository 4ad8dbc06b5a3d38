// Ledgrin's application object: work done when the library is loaded and
// unloaded. The remote-operation hooks (channel registry, channel manager and
// the add-in's queues) join when that subsystem is built.
namespace zov {
namespace {

class CLedgrinApp {
 public:
  CLedgrinApp() { InitInstance(); }
  ~CLedgrinApp() { ExitInstance(); }

 private:
  // The shared VARIANT constants are made by static initialisation, before
  // this object, so there is nothing left to prepare here yet.
  void InitInstance() {}
  void ExitInstance() {}
};

CLedgrinApp theApp;

}  // namespace
}  // namespace zov
