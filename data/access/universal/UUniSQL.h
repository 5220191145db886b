#pragma once
// The SQL command on a universal connection: statement text through the connection's macro
// and escape expansion, the provider's option lines, one parameter per name however often the
// text uses it, and errors raised as EUniError.
#include "data/access/components/UDASQL.h"
#include "data/access/universal/UOptionLines.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniParams.h"

#include <vector>

namespace tolvane {

class TUniConnection;
class TUniTransaction;

// The process-wide default of a universal command's ExpandStatements.
inline constexpr bool UniSQLEnabled = true;

// Runs the operation; an error of the component layer leaves it as EUniError.
template <typename Operation>
void RunWithUniErrors(Operation operation)
{
    try {
        operation();
    } catch (EUniError &) {
        throw;
    } catch (EDAError &) {
        throw EUniError(std::current_exception());
    }
}

class TUniSQL : public TCustomDASQL
{
public:
    TUniSQL();
    ~TUniSQL() override;

    TUniConnection *Connection() const;
    void SetConnection(TUniConnection *connection);
    TSpecificOptionsList &SpecificOptions() { return FSpecificOptions.Lines(); }
    // Whether the text passes through the connection's macro and escape expansion; a built
    // stored-procedure call switches it off.
    bool ExpandStatements = UniSQLEnabled;
    TDAParam *ParamByName(const QString &name) override;
    TDAParam *FindParam(const QString &name);
    // The base's answer, else the parameter named "Result"; one without a type becomes an
    // integer.
    TDAParam *FindResultParam() override;

    // A call whose parameters are not described writes the given ones by position.
    void CreateProcCall(const QString &name, bool describe, bool isQuery) override;
    void Prepare() override;
    void UnPrepare() override;
    void ExecuteBatch(int iterations, int offset) override;
    bool UnknownParamsAreInOut() const override;
    // The provider's answer, when the connection names one.
    bool NeedRecreateProcCall() const override;
    // The component's transaction, else the served dataset's, else the connection's default
    // one.
    TDATransaction *GetTransaction() const override;
    // A change of the connection's macros reaches the command before its next use.
    void CheckMacroGeneration();

protected:
    // Universal parameters, owned by this command.
    std::unique_ptr<TDAParams> CreateParamsObject() override;
    // The provider's map, when the connection names one.
    const TDAFieldTypeMap &GetFieldTypeMapClass() const override;
    void SetCommand(TDlCommand *command) override;
    void AcquireConnection(bool counted) override;
    void ReleaseConnection() override;
    TDATransaction *ResolveTransaction() override;
    // A statement prepared in the transaction runs on in the one resolved next.
    void DetachTransaction(const TDATransaction &transaction) override;
    void InternalPrepare() override;
    void InternalExecute(int iterations, int offset) override;
    QString FinalSQL() override;
    // Without a connection the parameters still come from the text, as the standard lexer
    // reads it.
    void SQLParamsChanged() override;
    void CreateParams() override;
    void WriteParams(bool withValues) override;
    // The elements of a DML array of objects go as the provider's own objects.
    void AssignParamValue(TParamDesc &desc, TDAParam &param) override;
    void ReadOutParams() override;

private:
    TUniConnection *UsedUniConnection() const;
    TUniProvider &GetProvider() const;
    // The name as the provider writes parameter names, when there is a provider.
    QString NormalizeParamName(const QString &name) const;
    // Adds a parameter for each name the text writes after ":" (or ":@"), once per name; a
    // colon in a string or comment, or before a symbol, is no marker.
    static void ParseSQLParams(const QString &text, TDAParams &params);
    // The parameter of the descriptor at index: through the map, else by name.
    TDAParam *ParamOfDesc(int index);
    // One parameter per descriptor, of the same names in the same order.
    bool ParamsMatchDescs();

    TSpecificOptionsHolder FSpecificOptions;
    // Parameters are written by position, all of them.
    bool FPositionalWrite = false;
    // For each descriptor of the command, in order, the parameter it takes its value from.
    std::vector<TDAParam *> FDescParamMap;
    // Set while CreateParams fills the list and the map together.
    bool FMapRebuilding = false;
    TDATransaction *FFixedTransaction = nullptr;
    std::uint32_t FMacroGeneration = 0;
};

} // namespace tolvane
