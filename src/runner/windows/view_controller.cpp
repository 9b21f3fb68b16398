/*
 * Builds the engine's file paths and ties one engine, with its controller and view, to the life of
 * a ViewController.
 */
#include "runner/windows/view_controller.h"

#include "runner/program_rules.h"

#include <cstdio>

namespace vudar::runner::win32 {

EngineProject BuildEngineProject(const std::wstring &directory)
{
    EngineProject project;
    // The separator is added here, so L"C:\\App" gives L"C:\\App\\app.so" for the library below.
    project.assetsPath = directory + L"\\" + kEngineAssetFolder;
    project.icuDataPath = directory + L"\\icudtl.dat";
    project.aotLibraryPath = directory + L"\\app.so";
    return project;
}

ViewController::ViewController(EngineHost &host, int width, int height, const EngineProject &project)
    : m_host(host)
{
    if (EngineRef *engine = host.CreateEngine(project))
        m_controller = host.CreateViewController(width, height, engine);
    // Reached with null when either the engine or the controller could not be made. The engine and
    // view pointers then stay null as well, so Controller() tells whether construction worked.
    if (!m_controller) {
        std::fprintf(stderr, "%s\n", kViewFailureText);
        return;
    }
    m_engine = host.ControllerEngine(m_controller);
    m_view = host.ControllerView(m_controller);
}

ViewController::~ViewController()
{
    if (m_controller)
        m_host.DestroyViewController(m_controller);
}

} // namespace vudar::runner::win32
