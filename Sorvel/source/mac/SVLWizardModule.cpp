// The wizard's module: the full-GUI driver's alerts and the application main loop that hosts
// the wizard, over the windowing half of the platform layer.
#include "SetupWizardModule.h"

#include "QEN/source/mac/QENRunJournal.h"
#include "SVLMainNib.h"
#include "SVLPageBridge.h"
#include "SVLWizardController.h"
#include "Sorvel/source/xplat/InstallerEngine.h"
#include "Sorvel/source/xplat/SorvelConstants.h"
#include "Sorvel/source/xplat/UIDriverFullGUI.h"

#include "platform/gui/GuiAlert.h"
#include "platform/gui/GuiApplication.h"

#include <cstdlib>
#include <memory>

namespace {

class SVLWizardModule : public SetupWizardModule {
public:
    bool LoadApplication(const std::vector<std::string>& arguments) override
    {
        return platform::GuiApplication::Load(arguments);
    }

    bool ShowAlert(const std::string& title, const std::string& body, const std::string& button) override
    {
        platform::AlertRequest alert;
        alert.messageText = title;
        alert.informativeText = body;
        alert.defaultButton = button;
        return platform::RunModalAlert(alert) != platform::kAlertErrorReturn;
    }

    TolkUIRequest::UserResponseOption ConfirmCancel() override
    {
        platform::AlertRequest alert;
        alert.messageText = SVLPageBridge::LocalizedString("CancelConfirmationTitle");
        alert.informativeText = SVLPageBridge::LocalizedString("CancelConfirmationMessage");
        alert.defaultButton = SVLPageBridge::LocalizedString("YesButtonLabel");
        alert.alternateButton = SVLPageBridge::LocalizedString("NoButtonLabel");
        const int response = platform::RunModalAlert(alert);
        if (response == platform::kAlertDefaultReturn)
            return TolkUIRequest::kResponseYes;
        if (response == platform::kAlertAlternateReturn)
            return TolkUIRequest::kResponseNo;
        return TolkUIRequest::kResponseUnknown;
    }

    void Quit() override { platform::GuiApplication::Terminate(); }

    bool RunApplicationMain(const std::vector<std::string>& arguments) override
    {
        std::unique_ptr<SVLMainNib> nib;
        platform::GuiApplication::SetDisplayLostHandler([&nib]() { EndWithoutDisplay(nib.get()); });
        const int status = platform::GuiApplication::Main(arguments, [&nib]() { nib.reset(new SVLMainNib); });
        platform::GuiApplication::SetDisplayLostHandler(nullptr);
        nib.reset();
        return status == 0;
    }

private:
    // The display is gone, and with it every window and the main loop: the run is cancelled as
    // the user's quit cancels it, and ends here, as Setup's main routine would end it.
    [[noreturn]] static void EndWithoutDisplay(SVLMainNib* nib)
    {
        InstallerEngine* engine = UIDriverFullGUI::UIDriverFullGUIData::sInstallerEngine;
        if (engine == nullptr)
            std::exit(SorvelConstants::kExitDisplayLost);
        engine->Stop("the display was lost", SorvelConstants::kExitDisplayLost);
        if (nib != nullptr)
            nib->controller().applicationWillTerminate();
        const int code = engine->FinishRun();
        QENRunJournal::FinishRemovalsAfterRuns();
        std::exit(code);
    }
};

}  // namespace

extern "C" SetupWizardModule* TolkSetupWizardModule()
{
    static SVLWizardModule module;
    return &module;
}
