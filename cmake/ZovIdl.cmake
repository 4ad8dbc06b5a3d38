# zov_idl(TARGET IDLFILE): placeholder until the IDL generator lands.
function(zov_idl target idl)
endfunction()
