#pragma once
// The controllers of one session, made for its kind, bound first to its option models and then
// to the UI packages of its pages; it passes a change of the source set, the destination set or
// the field map on to the parts that depend on it.
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace tolvane {


class TConvertSession;
class TConvertSessionFormMapper;
class TConvertSessionSaveLoadAgent;
class TConvertUIPackage;
class TDataConvertController;
class TSessionWindowFactory;

class TConvertSessionViewConfiguration
{
public:
    // Neither the session nor the package is owned.
    TConvertSessionViewConfiguration(const TSessionWindowFactory &factory, TConvertSession &session,
                                     TConvertUIPackage &package);
    ~TConvertSessionViewConfiguration();

    void ShowResult();
    bool QuerySaveOnClose();
    bool SaveSession();
    void LoadSessionFile(const QString &fileName);
    void SaveAllViews();
    void RunSession();
    void StopRun();

    TDataConvertController &SourceSetController() const { return *FSourceSetController; }
    TDataConvertController &DestSetController() const { return *FDestSetController; }
    TDataConvertController *ItemMapController() const { return FItemMapController; }
    TDataConvertController &FieldMapController() const { return *FFieldMapController; }
    TDataConvertController &PreviewController() const { return *FPreviewController; }
    TDataConvertController &RowsSelectController() const { return *FRowsSelectController; }
    TDataConvertController &ExecuteController() const { return *FExecuteController; }
    TDataConvertController &MiscController() const { return *FMiscController; }
    TConvertSessionFormMapper &FormMapper() const { return *FFormMapper; }
    TConvertSessionSaveLoadAgent &SaveLoadAgent() const { return *FSaveLoadAgent; }

private:
    TDataConvertController *Add(std::unique_ptr<TDataConvertController> controller);
    void BindModels();
    void InitControllers();
    void SourceSetChanged(QObject *sender);
    void DestSetChanged(QObject *sender);
    void FieldMapChanged(QObject *sender);

    TConvertSession &FSession;
    TConvertUIPackage &FUIPackage;
    std::unique_ptr<TConvertSessionFormMapper> FFormMapper;
    std::unique_ptr<TConvertSessionSaveLoadAgent> FSaveLoadAgent;
    // All controllers, in the order of creation; the fields below point into it.
    std::vector<std::unique_ptr<TDataConvertController>> FControllers;
    TDataConvertController *FSourceSetController = nullptr;
    TDataConvertController *FDestSetController = nullptr;
    TDataConvertController *FItemMapController = nullptr;
    TDataConvertController *FFieldMapController = nullptr;
    TDataConvertController *FPreviewController = nullptr;
    TDataConvertController *FRowsSelectController = nullptr;
    TDataConvertController *FExecuteController = nullptr;
    TDataConvertController *FMiscController = nullptr;
};

} // namespace tolvane
